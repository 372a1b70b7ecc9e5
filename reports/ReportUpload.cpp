#include "reports/ReportUpload.h"

#include "reports/MakerSite.h"
#include "reports/detail/RequestSequence.h"

#include <cstdlib>

namespace CorvelaneVideo {

std::string reportServerUrl()
{
    const char* value = std::getenv("CORVELANE_REPORT_URL");
    return value && *value ? std::string(value) : std::string(builtInReportUrl);
}

SendResult sendReport(const std::string& address, const std::string& body, const std::string& version, int timeoutMs)
{
    detail::RequestPlan plan;
    plan.verb = "POST";
    plan.headers = u"Content-Type: text/plain; charset=utf-8";
    plan.body = &body;
    // A POST counts as sent only when a server took it whole: 301 and 302 would turn it into a
    // bodyless GET, so only redirects that keep the method and body are followed.
    plan.redirects = detail::RedirectRule::SameHostKeeps;
    const detail::RequestOutcome outcome = detail::runRequest(address, version, timeoutMs, plan);

    SendResult result;
    switch (outcome.stop) {
    case detail::RequestStop::BadAddress:
        result.message = "The address of the report server is not valid.";
        return result;
    case detail::RequestStop::NoSession:
        result.message = "No network access.";
        return result;
    case detail::RequestStop::NoObjects:
        result.message = "The report server could not be reached.";
        return result;
    case detail::RequestStop::SendFailed:
        result.message = "The report could not be sent (the server does not answer or there is no network).";
        return result;
    case detail::RequestStop::Answered:
        break;
    }
    result.status = outcome.status;
    // 303 says the report was taken and where to look at it, which nobody needs to fetch.
    result.ok = (result.status >= 200 && result.status <= 299) || result.status == 303;
    result.message = result.ok ? "Sent. Thank you."
                               : "The server answered with an error (" + std::to_string(result.status) + ").";
    return result;
}

}  // namespace CorvelaneVideo
