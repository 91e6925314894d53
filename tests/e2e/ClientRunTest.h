#pragma once
// korvcli against the real server through a recording proxy: job J with group
// G1 (p1 over the differing tables) and G2 (q1 over the identical ones) and
// profile P1, made through the service; korvcli runs in the root's shared/conf
// and finds its settings there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <regex>

#include "RecordingProxy.h"
#include "RunServiceFixture.h"

namespace e2etest {

struct ClientResult {
    int exitCode = -1;
    std::string out, err;
};

class ClientRunTest : public RunServiceTest {
protected:
    std::vector<std::string> layout() const override { return {"J", "G1=p1:T", "G2=q1:U"}; }
    std::vector<std::string> definitionOptions() const override { return {"--profile", "P1"}; }

    void SetUp() override
    {
        RunServiceTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        proxy_ = std::make_unique<RecordingProxy>(port_);
        ASSERT_NE(proxy_->port(), 0);
        address_ = "localhost:" + std::to_string(proxy_->port());
    }
    void TearDown() override
    {
        proxy_.reset();
        RunServiceTest::TearDown();
    }

    ChildOptions inConf() const
    {
        ChildOptions options;
        options.workDir = root() + "/shared/conf";
        options.mergeErrors = false;
        return options;
    }
    // korvcli through the proxy, with its settings from shared/conf.
    ClientResult korvcli(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"-url", address_});
        ChildResult r = runChild(KORVCLI_PROGRAM, args, inConf(), 300000);
        return {r.status, r.output, r.errors};
    }
    std::string connecting() const { return "Connecting to: " + address_ + "\n"; }
    // The run id korvcli printed, as RunNumbers.
    static RunNumbers printedRunId(const std::string& out)
    {
        RunNumbers id;
        std::smatch m;
        if (std::regex_search(out, m, std::regex("Run ID: \\((\\d+), (\\d+), (\\d+)\\)")))
            id = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
        return id;
    }
    // The request of the first call of that operation the proxy saw.
    std::string request(const std::string& operation)
    {
        for (const std::string& r : proxy_->requests())
            if (operationOf(r) == operation)
                return r;
        return std::string();
    }

    std::unique_ptr<RecordingProxy> proxy_;
    std::string address_;
};

// The text of the first element of that local name in a request.
inline std::string elementText(const std::string& request, const std::string& name)
{
    std::smatch m;
    if (std::regex_search(request, m, std::regex("<qv:" + name + "[^>]*>([^<]*)</qv:" + name + ">")))
        return m[1];
    return "(none)";
}

// The lines of the job's statistics, as korvcli prints them: labels right-
// aligned to 40 characters.
inline std::string line(const std::string& label, const std::string& value)
{
    char text[256];
    snprintf(text, sizeof text, "%40s: %s\n", label.c_str(), value.c_str());
    return text;
}

} // namespace e2etest
