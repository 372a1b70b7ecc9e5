// The WinHTTP calls the problem report and the update check make, over libcurl. Synchronous
// only: each call blocks its thread, and a handle belongs to the thread that uses it (never the
// GUI thread). Only http and https, HTTP/1.1, TLS 1.2 or newer with the certificate always
// verified, redirects followed unless a request turns them off (http to https included, never
// from https to http), proxies from the usual environment variables.
#pragma once

#include "platform/text/WinTypes.h"

#include <cstdint>

namespace win {

using HINTERNET = void*;
using INTERNET_PORT = WORD;
using INTERNET_SCHEME = int;
using LPVOID = void*;
using LPDWORD = DWORD*;
using DWORD_PTR = std::uintptr_t;

constexpr INTERNET_SCHEME INTERNET_SCHEME_HTTP = 1;
constexpr INTERNET_SCHEME INTERNET_SCHEME_HTTPS = 2;
constexpr INTERNET_PORT INTERNET_DEFAULT_PORT = 0;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

constexpr DWORD WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY = 4;
constexpr DWORD WINHTTP_FLAG_SECURE = 0x00800000;
constexpr DWORD WINHTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD WINHTTP_QUERY_LOCATION = 33;
constexpr DWORD WINHTTP_QUERY_FLAG_NUMBER = 0x20000000;
constexpr DWORD WINHTTP_OPTION_DISABLE_FEATURE = 63;
constexpr DWORD WINHTTP_DISABLE_REDIRECTS = 0x00000002;
constexpr DWORD WINHTTP_ADDREQ_FLAG_ADD = 0x20000000;

inline constexpr LPCWSTR WINHTTP_NO_PROXY_NAME = nullptr;
inline constexpr LPCWSTR WINHTTP_NO_PROXY_BYPASS = nullptr;
inline constexpr LPCWSTR WINHTTP_NO_REFERER = nullptr;
inline constexpr LPCWSTR* WINHTTP_DEFAULT_ACCEPT_TYPES = nullptr;
inline constexpr LPCWSTR WINHTTP_NO_ADDITIONAL_HEADERS = nullptr;
inline constexpr LPVOID WINHTTP_NO_REQUEST_DATA = nullptr;
inline constexpr LPCWSTR WINHTTP_HEADER_NAME_BY_INDEX = nullptr;
inline constexpr LPDWORD WINHTTP_NO_HEADER_INDEX = nullptr;

constexpr DWORD ERROR_WINHTTP_TIMEOUT = 12002;
constexpr DWORD ERROR_WINHTTP_INVALID_URL = 12005;
constexpr DWORD ERROR_WINHTTP_UNRECOGNIZED_SCHEME = 12006;
constexpr DWORD ERROR_WINHTTP_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_WINHTTP_SHUTDOWN = 12012;
constexpr DWORD ERROR_WINHTTP_OPERATION_CANCELLED = 12017;
constexpr DWORD ERROR_WINHTTP_INCORRECT_HANDLE_TYPE = 12018;
constexpr DWORD ERROR_WINHTTP_INCORRECT_HANDLE_STATE = 12019;
constexpr DWORD ERROR_WINHTTP_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_WINHTTP_CONNECTION_ERROR = 12030;
constexpr DWORD ERROR_WINHTTP_HEADER_NOT_FOUND = 12150;
constexpr DWORD ERROR_WINHTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr DWORD ERROR_WINHTTP_SECURE_FAILURE = 12175;

// A component is asked for by a non-null buffer with its capacity (terminating zero included) in
// the length field; on success the length holds the characters copied. Components not asked for
// are left alone.
struct URL_COMPONENTS {
    DWORD dwStructSize = 0;
    LPWSTR lpszScheme = nullptr;
    DWORD dwSchemeLength = 0;
    INTERNET_SCHEME nScheme = 0;
    LPWSTR lpszHostName = nullptr;
    DWORD dwHostNameLength = 0;
    INTERNET_PORT nPort = 0;
    LPWSTR lpszUserName = nullptr;
    DWORD dwUserNameLength = 0;
    LPWSTR lpszPassword = nullptr;
    DWORD dwPasswordLength = 0;
    LPWSTR lpszUrlPath = nullptr;
    DWORD dwUrlPathLength = 0;
    LPWSTR lpszExtraInfo = nullptr;
    DWORD dwExtraInfoLength = 0;
};

// URL_LENGTH 0: the text runs to its terminating zero. Fails (ERROR_WINHTTP_UNRECOGNIZED_SCHEME,
// ERROR_WINHTTP_INVALID_URL, ERROR_INSUFFICIENT_BUFFER) unless the address is an absolute http or
// https address whose parts fit. The path carries the query; a fragment is dropped.
BOOL WinHttpCrackUrl(LPCWSTR url, DWORD urlLength, DWORD flags, URL_COMPONENTS* components);

HINTERNET WinHttpOpen(LPCWSTR agent, DWORD accessType, LPCWSTR proxyName, LPCWSTR proxyBypass, DWORD flags);
// Milliseconds; each bounds one waiting step of the requests made afterwards.
BOOL WinHttpSetTimeouts(HINTERNET session, int resolveTimeout, int connectTimeout, int sendTimeout,
                        int receiveTimeout);
// Touches no network.
HINTERNET WinHttpConnect(HINTERNET session, LPCWSTR serverName, INTERNET_PORT serverPort, DWORD reserved);
// VERB is "GET" or "POST"; VERSION null (HTTP/1.1); ACCEPT_TYPES null (no Accept header). Touches
// no network.
HINTERNET WinHttpOpenRequest(HINTERNET connection, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version,
                             LPCWSTR referrer, LPCWSTR* acceptTypes, DWORD flags);
// HEADERS: "Name: value" lines joined by CR LF, their length -1 (zero-terminated) or a count.
// Resolves, connects, shakes hands and sends; OPTIONAL_LENGTH must equal TOTAL_LENGTH.
BOOL WinHttpSendRequest(HINTERNET request, LPCWSTR headers, DWORD headersLength, LPVOID optional,
                        DWORD optionalLength, DWORD totalLength, DWORD_PTR context);
// Waits for the final answer's status line and headers.
BOOL WinHttpReceiveResponse(HINTERNET request, LPVOID reserved);
// Only WINHTTP_OPTION_DISABLE_FEATURE with WINHTTP_DISABLE_REDIRECTS (a DWORD) on a request not
// yet sent: a redirect answer is then the final answer.
BOOL WinHttpSetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength);
// WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER into a DWORD, or WINHTTP_QUERY_LOCATION
// as zero-terminated UTF-16 (BUFFER_LENGTH in bytes; on success the bytes without the zero, too
// small gives ERROR_INSUFFICIENT_BUFFER and the bytes needed, none ERROR_WINHTTP_HEADER_NOT_FOUND).
BOOL WinHttpQueryHeaders(HINTERNET request, DWORD infoLevel, LPCWSTR name, LPVOID buffer,
                         LPDWORD bufferLength, LPDWORD index);
// Up to TO_READ bytes of the body; 0 bytes at its end.
BOOL WinHttpReadData(HINTERNET request, LPVOID buffer, DWORD toRead, LPDWORD read);
BOOL WinHttpCloseHandle(HINTERNET handle);

}  // namespace win

namespace platform::net {

// WinHTTP bounds each waiting step only. This bounds a request not yet sent as a whole: once
// MILLISECONDS have passed since its WinHttpSendRequest began, each of its calls that would wait
// (the send, the answer, a read) fails with ERROR_WINHTTP_TIMEOUT. A build on WinHTTP itself
// keeps the same promise with the asynchronous mode and a timer that closes the request.
bool boundWholeRequest(win::HINTERNET request, int milliseconds);

}  // namespace platform::net
