// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// One measured value: configuration, what was measured, run number, value (ms or MiB).
struct Sample {
    std::string config;
    std::string metric;
    int run = 0;
    double value = 0;
};

// Appends samples to a tab-separated file as they are taken, so an interrupted run keeps
// what it measured.
class ResultFile {
public:
    explicit ResultFile(const std::string &path);
    ~ResultFile();
    void add(const std::string &config, const std::string &metric, int run, double value);

private:
    FILE *file = nullptr;
};

struct Spread {
    size_t count = 0;
    double median = 0, min = 0, max = 0, q1 = 0, q3 = 0;
};
Spread spreadOf(std::vector<double> values);

std::vector<Sample> readSamples(const std::vector<std::string> &paths);
// The summary as Markdown: per configuration, each figure with its spread and the ratios
// against the peer and the baselines of the same run.
std::string reportMarkdown(const std::vector<Sample> &samples);
