// ptpc ipp against a real IPP printer: CUPS's ippeveprinter runs the
// printer that `ptpc ipp printer` makes of our capabilities document, and
// every ticket of ours, mapped by `ptpc ipp job`, is validated, printed
// and read back with ipptool. Every process the test starts ends by its id.
#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ipp_attributes.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qo_test_files.h"
#include "qo_test_tool.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kPrinter = "/usr/sbin/ippeveprinter";
constexpr const char* kIpptool = "/usr/bin/ipptool";
constexpr const char* kDbus = "/usr/bin/dbus-daemon";

// A child process, ended by its own id when the test is done with it.
class Child {
 public:
  Child(std::vector<std::string> argv, const std::string& output,
        const std::vector<std::string>& environment = {}) {
    pid_ = fork();
    if (pid_ != 0) return;
    // A test that dies takes its children with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    for (const auto& variable : environment) putenv(const_cast<char*>(variable.c_str()));
    FILE* out = std::fopen(output.c_str(), "w");
    if (out != nullptr) {
      dup2(fileno(out), 1);
      dup2(fileno(out), 2);
    }
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ <= 0 || ended_) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // Reaps a child that ended, so that its id is never signalled once the
  // system may have given it to another process.
  bool Running() {
    if (pid_ <= 0 || ended_) return false;
    ended_ = waitpid(pid_, nullptr, WNOHANG) == pid_;
    return !ended_;
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

// A port of 127.0.0.1 that nothing listens on now.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

std::string FirstLine(const std::string& path, std::chrono::seconds patience) {
  auto until = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < until) {
    std::string text = qo_test::ReadFile(path);
    if (auto end = text.find('\n'); end != std::string::npos) return text.substr(0, end);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

json JsonLine(const std::string& text) { return json::parse(text.substr(0, text.find('\n'))); }

// The printer does not check these against its -supported values; the
// test does.
constexpr const char* kUnchecked[] = {"finishings", "number-up", "media-type", "output-bin",
                                      "print-color-mode"};

// The job attributes of a request, which gives one of media and media-col:
// media when the printer lists the name, media-col otherwise.
json Sent(const json& attributes, const json& printer) {
  json sent = attributes;
  sent.erase(qo_ipp::SizeAsMediaCol(attributes, &printer) ? "media" : "media-col");
  return sent;
}

std::string Request(const char* name, const char* operation, const std::string& attributes,
                    bool document) {
  return std::string("{\n NAME \"") + name + "\"\n OPERATION " + operation +
         "\n GROUP operation-attributes-tag\n ATTR charset attributes-charset utf-8\n"
         " ATTR naturalLanguage attributes-natural-language en\n ATTR uri printer-uri $uri\n"
         " ATTR name requesting-user-name $user\n" +
         " ATTR mimeMediaType document-format text/plain\n" + attributes +
         (document ? " FILE $filename\n" : "") + "}\n";
}

// "name (syntax) = value" lines of ipptool's report after the test `after`.
std::map<std::string, std::string> Reported(const std::string& report, const std::string& after) {
  std::map<std::string, std::string> values;
  std::istringstream lines(report.substr(std::min(report.find(after), report.size())));
  for (std::string line; std::getline(lines, line);) {
    auto open = line.find(" (");
    auto equals = line.find(") = ");
    if (open == std::string::npos || equals == std::string::npos) continue;
    std::string name = line.substr(line.find_first_not_of(' '));
    name = name.substr(0, name.find(" ("));
    values[name] = line.substr(equals + 4);
  }
  return values;
}

// How ipptool shows a value that the job stored.
std::string Shown(const std::string& attribute, const json& value) {
  if (value.is_array()) {
    std::string text;
    for (const auto& item : value) text += (text.empty() ? "" : ",") + Shown(attribute, item);
    return text;
  }
  if (value.is_number_integer() && (attribute == "orientation-requested" ||
                                    attribute == "print-quality" || attribute == "finishings")) {
    return ippEnumString(attribute.c_str(), value.get<int>());
  }
  if (attribute == "printer-resolution") {
    std::string text = value;
    std::string x = text.substr(0, text.find('x'));
    std::string y = text.substr(text.find('x') + 1, text.find("dpi") - text.find('x') - 1);
    return x == y ? x + "dpi" : text;
  }
  return value.is_string() ? value.get<std::string>() : value.dump();
}

bool Under(const std::string& path, const std::string& within) {
  return path == within || path.starts_with(within + "/");
}

class IppEverywhere : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    for (const char* program : {kPrinter, kIpptool, kDbus}) {
      if (access(program, X_OK) != 0) {
        GTEST_SKIP() << program << " is not installed (Debian's cups-ipp-utils and dbus-daemon): "
                     << "the mapping is not checked against an IPP printer";
      }
    }
    work_ = qo_test::TestFile("-work");
    fs::remove_all(work_);
    fs::create_directories(work_ + "/spool");
    caps_ = qo_test::Example(GetParam());
    auto file = qo_test::Ptpc("ipp printer --format ippeveprinter '" + caps_ + "'");
    ASSERT_EQ(file.status, 0) << file.err;
    // The printer's document formats are the test's, not the document's.
    std::ofstream(work_ + "/printer.conf")
        << file.out << "ATTR mimeMediaType document-format-supported text/plain\n";
    printer_ = JsonLine(qo_test::Ptpc("ipp printer '" + caps_ + "'").out)["attributes"];
    std::ofstream(work_ + "/doc.txt") << "A page.\n";
    StartPrinter();
  }

  void StartPrinter() {
    // Without DNS-SD ippeveprinter still asks D-Bus for Avahi: a private
    // bus answers, on both of the addresses it may use.
    dbus_ = std::make_unique<Child>(std::vector<std::string>{kDbus, "--session", "--nofork",
                                                             "--nopidfile", "--print-address=1"},
                                    work_ + "/dbus.out");
    std::string bus = FirstLine(work_ + "/dbus.out", std::chrono::seconds(10));
    ASSERT_FALSE(bus.empty()) << "dbus-daemon gave no address";
    for (int attempt = 0; attempt < 5 && !printerUp_; ++attempt) {
      port_ = FreePort();
      printer_process_ = std::make_unique<Child>(
          std::vector<std::string>{kPrinter, "-r", "off", "-n", "localhost", "-p",
                                   std::to_string(port_), "-d", work_ + "/spool", "-c", "/bin/true",
                                   "-a", work_ + "/printer.conf", "Ptpc Test"},
          work_ + "/printer.log",
          std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + bus,
                                   "DBUS_SYSTEM_BUS_ADDRESS=" + bus});
      for (int wait = 0; wait < 100 && printer_process_->Running() && !printerUp_; ++wait) {
        printerUp_ = Accepts(port_) && printer_process_->Running();
        if (!printerUp_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    ASSERT_TRUE(printerUp_) << qo_test::ReadFile(work_ + "/printer.log");
  }

  void TearDown() override {
    printer_process_.reset();
    dbus_.reset();
    if (!work_.empty() && !HasFailure()) fs::remove_all(work_);
  }

  qo_test::ToolRun Ipptool(const std::string& name, const std::string& test) {
    std::string path = work_ + "/" + name + ".test";
    std::ofstream(path) << test;
    return qo_test::RunCommandLine(std::string(kIpptool) + " -tv -f '" + work_ +
                                   "/doc.txt' ipp://localhost:" + std::to_string(port_) +
                                   "/ipp/print '" + path + "'");
  }

  // Whether the printer takes the values it does not check itself.
  std::vector<std::string> NotSupported(const json& attributes) {
    std::vector<std::string> refused;
    for (const char* attribute : kUnchecked) {
      if (!attributes.contains(attribute)) continue;
      const json& supported = printer_.value(std::string(attribute) + "-supported", json::array());
      json values = attributes[attribute].is_array() ? attributes[attribute]
                                                     : json::array({attributes[attribute]});
      for (const auto& value : values) {
        if (std::find(supported.begin(), supported.end(), value) == supported.end())
          refused.push_back(attribute);
      }
    }
    return refused;
  }

  void CheckTicket(const std::string& ticket, bool byValidate = true);
  void AgreesWithValidate(const std::string& ticket, const json& job);

  std::string work_;
  std::string caps_;
  json printer_;
  int port_ = 0;
  bool printerUp_ = false;
  std::unique_ptr<Child> dbus_;
  std::unique_ptr<Child> printer_process_;
};

// What validate finds and what the mapping leaves out must agree, and the
// printer must accept exactly the tickets with nothing left out.
void IppEverywhere::AgreesWithValidate(const std::string& ticket, const json& job) {
  auto validate = qo_test::Ptpc("validate --format json '" + ticket + "' '" + caps_ + "'");
  json record = json::parse(qo_test::Ptpc("ticket '" + ticket + "'").out);
  std::vector<std::string> unmapped;
  for (const auto& entry : job["unmapped"]) unmapped.push_back(entry["path"]);
  std::vector<std::string> paths;
  for (const auto& entry : job["unsupported"]) {
    for (const auto& path : entry["paths"]) paths.push_back(path);
  }
  std::istringstream lines(validate.out);
  std::vector<std::string> findings;
  for (std::string line; std::getline(lines, line);) {
    json finding = json::parse(line);
    std::string path = finding["path"];
    if (std::any_of(unmapped.begin(), unmapped.end(), [&](auto& u) { return Under(path, u); }))
      continue;
    findings.push_back(path);
    bool matched = std::any_of(paths.begin(), paths.end(),
                               [&](auto& p) { return Under(path, p) || Under(p, path); });
    // IPP has one attribute where Print Schema has a job's and a document's
    // feature: a feature offered under the other name is the same to it.
    if (!matched) {
      EXPECT_EQ(finding["finding"], "featureNotOffered") << line;
    }
  }
  for (const auto& entry : job["unsupported"]) {
    std::string path = entry["paths"][0];
    bool found = std::any_of(entry["paths"].begin(), entry["paths"].end(), [&](const json& p) {
      return std::any_of(findings.begin(), findings.end(),
                         [&](auto& f) { return Under(f, p) || Under(p, f); });
    });
    // validate does not judge an option chosen by its scored properties.
    bool nameless = path.ends_with("/options/0") &&
                    record["features"][std::stoi(path.substr(10))]["options"][0]["name"] == "";
    EXPECT_TRUE(found || nameless) << entry.dump();
  }
}

void IppEverywhere::CheckTicket(const std::string& ticket, bool byValidate) {
  SCOPED_TRACE(ticket);
  auto mapped = qo_test::Ptpc("ipp job --caps '" + caps_ + "' '" + ticket + "'");
  json job = JsonLine(mapped.out);
  json all = JsonLine(qo_test::Ptpc("ipp job '" + ticket + "'").out)["attributes"];
  if (byValidate) AgreesWithValidate(ticket, job);
  bool expected = job["unsupported"].empty();
  EXPECT_EQ(mapped.status, expected ? 0 : 1);

  std::string request = qo_ipp::AttributeLines(Sent(all, printer_));
  std::string group = " GROUP job-attributes-tag\n";
  auto checked = Ipptool("validate", Request("validate", "Validate-Job", group + request, false));
  bool valid = checked.out.find("status-code = successful-ok") != std::string::npos;
  bool accepted = valid && NotSupported(all).empty();
  EXPECT_EQ(accepted, expected) << checked.out;
  // A value the printer checks itself is refused by the printer itself.
  bool printerChecks =
      std::none_of(job["unsupported"].begin(), job["unsupported"].end(), [](const json& entry) {
        return std::find(std::begin(kUnchecked), std::end(kUnchecked), entry["attribute"]) !=
               std::end(kUnchecked);
      });
  if (!expected && printerChecks) {
    EXPECT_FALSE(valid) << checked.out;
  }
  if (!accepted) return;
  // The printer takes one job at a time: a busy one is asked again.
  qo_test::ToolRun printed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    printed = Ipptool(
        "print", Request("print", "Print-Job", group + request, true) +
                     Request("get", "Get-Job-Attributes", " ATTR integer job-id $job-id\n", false));
    if (printed.out.find("server-error-busy") == std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // (Get-Job-Attributes takes a document-format too: ippeveprinter ignores it.)
  ASSERT_NE(printed.out.find("status-code = successful-ok"), std::string::npos) << printed.out;
  auto stored = Reported(printed.out, "Get-Job-Attributes:");
  json sent = Sent(all, printer_);
  for (const auto& [attribute, value] : sent.items()) {
    if (attribute == "media-col") {
      const json& size = value["media-size"];
      for (const char* edge : {"x-dimension", "y-dimension"}) {
        std::string member = std::string(edge) + "=" + size[edge].dump();
        EXPECT_NE(stored[attribute].find(member), std::string::npos) << stored[attribute];
      }
      continue;
    }
    EXPECT_EQ(stored[attribute], Shown(attribute, value)) << attribute;
  }
}

TEST_P(IppEverywhere, AcceptsWhatValidateAcceptsAndStoresItAsMapped) {
  std::vector<std::string> tickets;
  for (const auto& folder : {fs::path(QO_TEST_DATA_DIR), fs::path(QO_EXAMPLES_DIR)}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::string name = entry.path().filename().string();
      if (name.find("ticket") != std::string::npos && name.ends_with(".xml"))
        tickets.push_back(entry.path().string());
    }
  }
  // The example with its keywords under a prefix of another name.
  std::string renamed = qo_test::ReadFile(qo_test::Example("print-ticket.xml"));
  for (std::size_t at = 0; (at = renamed.find("psk:", at)) != std::string::npos;)
    renamed.replace(at, 4, "kw:");
  renamed.replace(renamed.find("xmlns:psk="), 10, "xmlns:kw=");
  std::ofstream(work_ + "/renamed.xml") << renamed;
  std::sort(tickets.begin(), tickets.end());
  ASSERT_GE(tickets.size(), 8u);
  for (const auto& ticket : tickets) CheckTicket(ticket);
  // validate compares names as written, so only the mapping and the
  // printer judge the renamed ticket, which must map as the example does.
  std::string renamedFile = work_ + "/renamed.xml";
  EXPECT_EQ(JsonLine(qo_test::Ptpc("ipp job '" + renamedFile + "'").out)["attributes"],
            JsonLine(qo_test::Ptpc("ipp job '" + qo_test::Example("print-ticket.xml") + "'")
                         .out)["attributes"]);
  CheckTicket(renamedFile, false);
}

// The colour printer, and the monochrome one with a custom size range.
INSTANTIATE_TEST_SUITE_P(Printers, IppEverywhere,
                         testing::Values("print-capabilities.xml", "print-capabilities-mono.xml"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name == "print-capabilities.xml" ? "Colour" : "Monochrome";
                         });

}  // namespace
