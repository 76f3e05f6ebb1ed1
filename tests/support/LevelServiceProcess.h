#pragma once

#include "platform/CurlHttpTransport.h"
#include "platform/JsonText.h"
#include "tests/support/TempTree.h"

#include <json/json.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

// The local level service (tools/level-service) on a loopback port of the kernel's choosing, with
// a test CA made for this run and the transport's test hooks, started as a child process and
// stopped by its process id. Tests check that the port is not 0 before they use it. Its JSON-lines request
// log is what the tests read.
//
// The client reaches it under the names levels.test and static.test (which the certificate names)
// and wrong.test (which it does not), through connect-to entries.
class LevelServiceProcess {
public:
    // With seed statements (SQL), the service starts on a database file of its own schema that
    // holds what they insert.
    explicit LevelServiceProcess(const std::string& seedStatements = "") {
        std::vector<std::string> serve;
        if (!prepare(serve))
            return;
        if (!seedStatements.empty()) {
            const std::string database = tree.path("levels.db");
            const char* seed = "import runpy, sys\n"
                               "service = runpy.run_path(sys.argv[1])\n"
                               "db = service['LevelService'].connect(sys.argv[2])\n"
                               "db.executescript(sys.argv[3])\n"
                               "db.commit()\n";
            if (run({"python3", "-c", seed, QUILLOW_LEVEL_SERVICE, database, seedStatements}) != 0) {
                problem = "the database could not be seeded";
                return;
            }
            serve.push_back("--db");
            serve.push_back(database);
        }
        start(serve);
    }
    // The community the service's seed makes from the game's built data folder (its sample levels
    // and online pictures): users, levels of every mode with their files and pictures, ratings
    // (some levels unrated), plays, and the feed and news files on the static host.
    struct SeededCommunity {
        std::string dataFolder;
    };
    explicit LevelServiceProcess(const SeededCommunity& seeded) {
        std::vector<std::string> serve;
        if (!prepare(serve))
            return;
        const std::string community = tree.path("community");
        if (run({"python3", QUILLOW_LEVEL_SERVICE, "seed", community, "--data", seeded.dataFolder}) != 0) {
            problem = "the community could not be seeded";
            return;
        }
        staticFolder = "community/static";
        for (size_t i = 0; i + 1 < serve.size(); ++i)
            if (serve[i] == "--static-dir")
                serve[i + 1] = tree.path(staticFolder);
        serve.push_back("--db");
        serve.push_back(community + "/levels.db");
        start(serve);
    }

private:
    // The folder of the run's test CA. Making one costs about a second and a half of processor time
    // (the interpreter and four openssl processes), and the tests start dozens of services: where
    // the run names a folder for it (QUILLOW_TEST_CA_DIR, see scripts/test-env.sh), the first service
    // makes it there and every later one, in any process, reads it. It is made in a folder of this
    // process's own and then renamed into place, so that a service never reads a half-made CA; when
    // another process got there first, its CA serves and this one is thrown away. Without the name,
    // each service makes its own in its tree. Empty when no CA could be made.
    std::string testCaFolder() {
        const char* shared = std::getenv("QUILLOW_TEST_CA_DIR");
        if (!shared || !*shared) {
            const std::string ca = tree.makeFolder("ca");
            return run({"python3", QUILLOW_LEVEL_SERVICE, "make-test-ca", ca}) == 0 ? ca : std::string();
        }
        const std::filesystem::path folder = shared;
        if (std::filesystem::exists(folder / "server.pem"))
            return folder.string();
        const std::filesystem::path made = folder.string() + ".making-" + std::to_string(getpid());
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
        std::filesystem::create_directories(made, ignored);
        if (run({"python3", QUILLOW_LEVEL_SERVICE, "make-test-ca", made.string()}) != 0) {
            std::filesystem::remove_all(made, ignored);
            return std::string();
        }
        if (std::rename(made.c_str(), folder.c_str()) != 0)
            std::filesystem::remove_all(made, ignored);
        return std::filesystem::exists(folder / "server.pem") ? folder.string() : std::string();
    }

    // The test CA and the folders; the serve command without a database.
    bool prepare(std::vector<std::string>& serve) {
        const std::string ca = testCaFolder();
        tree.makeFolder("static");
        tree.makeFolder("hold");
        if (ca.empty()) {
            problem = "the test CA could not be made";
            return false;
        }
        caFile = ca + "/ca.pem";
        otherCaFile = ca + "/other-ca.pem";
        // The tests register many users from this one address.
        serve = {"python3",
                 QUILLOW_LEVEL_SERVICE,
                 "serve",
                 "--cert",
                 ca + "/server.pem",
                 "--key",
                 ca + "/server.key",
                 "--log",
                 tree.path("log.jsonl"),
                 "--ready-file",
                 tree.path("ready"),
                 "--static-host",
                 "static.test",
                 "--static-dir",
                 tree.path("static"),
                 "--test-hooks",
                 "--hold-dir",
                 tree.path("hold"),
                 "--registrations-per-hour",
                 "100000"};
        return true;
    }
    void start(const std::vector<std::string>& serve) {
        m_pid = spawn(serve);
        // Waits for the service to listen: it writes its port once it does.
        const bool ready = waitFor([&] {
            std::ifstream file(tree.path("ready"));
            return static_cast<bool>(file >> port);
        });
        if (!ready) {
            problem = "the level service did not start";
            port = 0;
        }
    }

public:
    ~LevelServiceProcess() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }
    LevelServiceProcess(const LevelServiceProcess&) = delete;
    LevelServiceProcess& operator=(const LevelServiceProcess&) = delete;

    // Trusts the test CA (or another file) and sends the test names to the service.
    HttpTransportSettings settings(const std::string& ca = "") const {
        HttpTransportSettings settings;
        settings.caFile = ca.empty() ? caFile : ca;
        for (const char* name : {"levels.test", "static.test", "wrong.test"})
            settings.connectTo.push_back(std::string(name) + ":443:127.0.0.1:" + std::to_string(port));
        // Nothing listens on port 1.
        settings.connectTo.push_back("refused.test:443:127.0.0.1:1");
        return settings;
    }

    // For the whole program with its user folder there: the test CA copied into the folder, and the
    // text of a services.ini that sends the level service, the static files and the probe here.
    std::string programServicesIni(const std::filesystem::path& folder) const {
        const std::filesystem::path ca = folder / "ca.pem";
        std::filesystem::copy_file(caFile, ca);
        std::string connectTo;
        for (const std::string& entry : settings().connectTo)
            connectTo += entry + " ";
        return "[services]\nlevel_service = levels.test\nstatic = static.test\nprobe = levels.test\n"
               "ca_file = " +
               ca.string() + "\nconnect_to = " + connectTo + "\n";
    }
    // Bytes as lower-case hex digits (as in a seed statement's X'...').
    static std::string hex(const std::string& bytes) {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        text.reserve(bytes.size() * 2);
        for (const unsigned char byte : bytes) {
            text += digits[byte >> 4];
            text += digits[byte & 15];
        }
        return text;
    }

    // The log's lines so far.
    std::vector<Json::Value> log() const {
        std::vector<Json::Value> lines;
        std::ifstream file(tree.path("log.jsonl"));
        for (std::string line; std::getline(file, line);) {
            Json::Value value;
            if (platform::parseJsonText(line.data(), line.data() + line.size(), value))
                lines.push_back(value);
        }
        return lines;
    }
    // The "begin" lines whose query contains the text.
    std::vector<Json::Value> begun(const std::string& queryPart) const {
        std::vector<Json::Value> lines;
        for (const Json::Value& line : log())
            if (line["event"].asString() == "begin" &&
                line["query"].asString().find(queryPart) != std::string::npos)
                lines.push_back(line);
        return lines;
    }

    // Lets the held requests of that name answer.
    void release(const std::string& name) const { tree.write("hold/" + name, ""); }
    void addStaticFile(const std::string& name, const std::string& bytes) const {
        tree.write(staticFolder + "/" + name, bytes);
    }

    // The next count requests of the path (on any host) are answered with the status and the body
    // in place of the service's own answer, or their connection is cut without one. Overrides of
    // one path answer in the order given. With skip, the first requests of the path are served as
    // usual before it answers; with prefix, it takes every path that begins with the path (for
    // paths not known in advance). True once the service has taken it.
    bool overrideNext(const std::string& path, int count, int status, const std::string& body,
                      bool cut = false, int skip = 0, bool prefix = false) const {
        std::string query = "path=";
        for (const char c : path) {
            const auto byte = static_cast<unsigned char>(c);
            if (std::isalnum(byte) || c == '/' || c == '-' || c == '_' || c == '.') {
                query += c;
            } else {
                const char* const digits = "0123456789ABCDEF";
                query += '%';
                query += digits[byte >> 4];
                query += digits[byte & 15];
            }
        }
        query += "&count=" + std::to_string(count) + "&status=" + std::to_string(status) +
                 (cut ? "&cut=1" : "") + "&skip=" + std::to_string(skip) + (prefix ? "&prefix=1" : "");
        CurlHttpTransport transport(settings());
        HttpTransferRequest request;
        request.url = "https://levels.test/hook/override?" + query;
        request.method = 1;
        request.body = reinterpret_cast<const unsigned char*>(body.data());
        request.bodyLength = body.size();
        const HttpTransferResult result = transport.transfer(request);
        return result.completed && result.status == 200;
    }

    static bool waitFor(const std::function<bool()>& condition) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    TempTree tree;
    std::string staticFolder = "static"; // the static host's files, in the tree
    std::string caFile;
    std::string otherCaFile;
    int port = 0;        // 0 when the service did not start
    std::string problem; // why not

private:
    static pid_t spawn(const std::vector<std::string>& arguments) {
        std::vector<std::string> words = arguments;
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return -1;
        return pid;
    }
    static int run(const std::vector<std::string>& arguments) {
        const pid_t pid = spawn(arguments);
        int status = 0;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t m_pid = -1;
};
