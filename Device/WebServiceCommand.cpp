#include "WebServiceCommand.h"

#include "DeviceNetwork.h"
#include "Subcommands.h"
#include "WebService.h"

#include <Base/FileSystem.h>
#include <CommandLoop/TextWidth.h>

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>

namespace device {

namespace {

    std::optional<int> parsePort(const std::string& text)
    {
        // Only one to five decimal digits pass, so stoi below can neither throw nor overflow: "-1"
        // and "+80" are refused here, while "65536" passes and is refused by the range test.
        if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        int port = std::stoi(text);
        return port <= 65535 ? std::optional<int>(port) : std::nullopt;
    }

    int runWebService(std::optional<int> port)
    {
        auto certificate = webServiceCertificate();
        if (!certificate) {
            std::cerr << "error: the web service has no certificate in "
                      << platform::hostPath("/.device/webservice").string() << "; run init first\n";
            return 1;
        }
        auto names = webServiceHostNames();
        // value_or fills only an empty optional, so "--port 0" stays 0 (any free port); with no
        // --port and a first host name without a port, the default is used.
        int wanted = port.value_or(portOfHostName(names.front()).value_or(kDefaultWebServicePort));

        // Signals are taken by this thread alone, so the server's threads must start with them blocked.
        sigset_t signals;
        sigemptyset(&signals);
        for (int number : { SIGINT, SIGTERM, SIGHUP })
            sigaddset(&signals, number);
        // The mask is set before the service exists, so every thread it starts inherits it;
        // otherwise a signal could reach a server thread and end the process without stop().
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);

        WebService service(*certificate);
        service.setRequestObserver([](const WebServiceRequest& request) {
            // The path is the decoded one the client asked for, and may hold anything.
            std::printf("%s %s -> %ld\n", platform::terminalSafeText(request.method).c_str(),
                platform::terminalSafeText(request.path).c_str(), request.status);
            std::fflush(stdout);
        });
        if (auto started = service.start("127.0.0.1", wanted); !started) {
            std::cerr << "error: " << started.error() << "\n"
                      << "Stop the program that holds the port (a web service already running?), or give this one "
                         "another with --port N (0: any free port).\n";
            return 1;
        }
        // service.port() rather than wanted, because with 0 the real port is only known once
        // start() has bound it.
        if (!pointHostNamesAt(names, service.port())) {
            std::cerr << "error: cannot point the device's host names at the web service\n";
            return 1;
        }
        std::printf("web service: listening on 127.0.0.1:%d for", service.port());
        for (const auto& name : names)
            std::printf(" %s", name.c_str());
        std::printf("\nweb service: answers from %s, requests logged to %s\n",
            platform::hostPath(kWebServiceAnswersPath).c_str(), platform::hostPath(kWebServiceLogPath).c_str());
        std::fflush(stdout);

        int received = 0;
        // Returns once one of the three blocked signals is pending; which one it was is not used.
        sigwait(&signals, &received);
        service.stop();
        std::printf("web service: stopped\n");
        return 0;
    }

}

void registerWebServiceCommand()
{
    registerSubcommand("webservice", "run the maker's web service for the app and the tweak (until interrupted)",
        [](CLI::App& command) -> SubcommandRunner {
            // Shared between the option callback, which fills it during parsing, and the runner,
            // which reads it later when the subcommand runs.
            auto port = std::make_shared<std::optional<int>>();
            // The validator runs parsePort as well, only to turn a bad value into an error
            // message; an empty string from it means the value is accepted.
            command
                .add_option_function<std::string>(
                    "--port", [port](const std::string& text) { *port = parsePort(text); },
                    "the port to listen on (0: any free port)")
                ->type_name("N")
                ->check(CLI::Validator(
                    [](std::string& text) { return parsePort(text) ? std::string() : "not a port: \"" + text + "\""; },
                    ""));
            return [port] { return runWebService(*port); };
        });
}

}
