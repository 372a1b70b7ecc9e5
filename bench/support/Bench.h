// What every benchmark program shares: making its inputs with the ffmpeg CLI, timing our code and
// a peer command side by side, and printing the lines bench/run collects:
//   NAME: ratio R (ours A UNIT, PEER B UNIT)      R = ours / peer, lower is better for times
//   NAME: A UNIT (goal G UNIT)                    a figure with no peer
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace CorvelaneBench {

// The folder where benchmark inputs are made once and kept.
std::filesystem::path mediaDir();

// Makes NAME in mediaDir() by running the shell COMMAND (with $OUT for the file) unless it exists.
std::filesystem::path makeInput(const std::string& name, const std::string& command);

// Best (lowest) wall time in seconds of RUNS calls of WORK.
double bestSeconds(int runs, const std::function<void()>& work);

// Best wall times in seconds of OURS and of PEER over RUNS rounds that call each once, in turn:
// a change of the machine's load during the measure touches both alike.
std::pair<double, double> bestSecondsInTurn(int runs, const std::function<void()>& ours,
                                            const std::function<void()>& peer);

// CPU time (user + system) in seconds of one call of WORK in this process.
double cpuSeconds(const std::function<void()>& work);

// Best wall time in seconds of RUNS runs of the shell COMMAND.
double bestCommandSeconds(int runs, const std::string& command);

// User + system CPU seconds of one run of the shell COMMAND (its children included).
double commandCpuSeconds(const std::string& command);

void printRatio(const std::string& name, double ours, const std::string& peer, double theirs,
                const std::string& unit);
void printFigure(const std::string& name, double value, const std::string& unit, double goal);

std::string quote(const std::string& text);

}  // namespace CorvelaneBench
