/*
 * Turns the command line into one of three outcomes: help on standard output with status 0, a bad
 * option on standard error with status 2, or the server, whose status becomes the process's own.
 */
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/options.h"

int main(int argc, char** argv) {
    // A write to a socket closed by its peer now fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto parsed = velmo::parse_options(args);
    if (std::holds_alternative<velmo::ShowHelp>(parsed)) {
        std::cout << velmo::help_text();
        return 0;
    }
    if (const auto* error = std::get_if<velmo::OptionError>(&parsed)) {
        std::cerr << "velmo-server: " << error->message << "\n";
        return 2;
    }
    return velmo::run_server(std::get<velmo::Options>(parsed));
}
