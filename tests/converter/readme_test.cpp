// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// readme_test.cpp - the README's session, run as it is written there, on a terminal.
#include "snapleaf_support.h"

#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>

namespace {

using folium_test::CommandResult;

// A command of the session and the lines the README shows after it.
struct Step {
    std::string command;
    std::vector<std::string> lines;
};

std::vector<Step> session()
{
    std::string readme = folium_test::read_file(std::string(FOLIUM_SOURCE_DIR) + "/README.md");
    std::size_t at = readme.find("\n```console\n");
    EXPECT_NE(at, std::string::npos) << "the README has no session";
    std::vector<Step> steps;
    if (at == std::string::npos)
        return steps;
    at += 12;
    std::size_t end = readme.find("\n```\n", at);
    std::string block = readme.substr(at, end - at + 1);
    for (std::size_t line = 0; line < block.size();) {
        std::size_t next = block.find('\n', line);
        std::string text = block.substr(line, next - line);
        if (text.rfind("$ ", 0) == 0)
            steps.push_back({text.substr(2), {}});
        else if (!steps.empty())
            steps.back().lines.push_back(text);
        line = next + 1;
    }
    return steps;
}

// The seconds of a summary vary from run to run.
std::string steady(const std::string &line)
{
    return std::regex_replace(line, std::regex("[0-9]+\\.[0-9] s\\.$"), "T s.");
}

// Every command of the session runs, in order, in one shell on a terminal,
// in a folder with the sample photographs and a text file, and shows what
// the README shows after it. The printer is a stand-in that keeps what it
// is sent.
TEST(Readme, TheSessionRunsAsWritten)
{
    std::vector<Step> steps = session();
    ASSERT_GE(steps.size(), 10u);

    std::string dir = snapleaf_test::make_workspace();
    snapleaf_test::sh("cp '" + std::string(FOLIUM_SOURCE_DIR) + "'/examples/images/*.jpg '" + dir +
                      "' && echo 'eggs, milk' > '" + dir + "/notes.txt' && mkdir '" + dir +
                      "/.bin'");
    std::string lp = dir + "/.bin/lp";
    folium_test::write_file(lp, "#!/bin/sh\nexec cat > \"$PRINTED\"\n");
    chmod(lp.c_str(), 0755);

    // Each command, then a line that marks its end and keeps its status
    // for the next (`echo $?`).
    std::string script = "set +e\n";
    for (const Step &step : steps)
        script += step.command + "\n__status=$?; printf '@@end@@\\n'; (exit $__status)\n";
    folium_test::write_file(dir + "/.session", script + "exit 0\n");
    std::string program = folium_test::snapleaf_path();
    std::string bin = program.substr(0, program.rfind('/'));
    CommandResult r =
        folium_test::run({"script", "-qec",
                          "export PATH='" + dir + "/.bin:" + bin + "':\"$PATH\" PRINTED='" + dir +
                              "/.printed'; sh .session",
                          "/dev/null"},
                         dir);
    ASSERT_EQ(r.status, 0) << r.out;

    std::vector<std::string> lines = snapleaf_test::screen(r.out);
    std::size_t at = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.command);
        std::vector<std::string> shown;
        while (at < lines.size() && lines[at] != "@@end@@")
            shown.push_back(steady(lines[at++]));
        ++at;
        std::vector<std::string> expected;
        for (const std::string &line : step.lines)
            expected.push_back(steady(line));
        EXPECT_EQ(shown, expected);
    }
    EXPECT_EQ(folium_test::qpdf_problems(dir + "/.printed"), "");
    EXPECT_EQ(snapleaf_test::page_sizes(dir + "/.printed").size(), 3u);
}

} // namespace
