// The command line's ONVIF login: which options go together, the password
// file's refusals, one line from stdin without echo, and a process that holds
// the password and cannot be dumped.
#include "cli/cli_credentials.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "cli/option_tables.h"
#include "cli/password_input.h"
#include "net/holding_secrets.h"
#include "onvif/fixed_credentials.h"
#include "onvif/keyring_credentials.h"
#include "protocol/unique_fd.h"
#include "tests/support/wait_until.h"

namespace velmora::cli {
namespace {

constexpr char kSecret[] = "s3cret-Pa55";

struct Parsed {
    Parsed(CliCommand command, QStringList words) {
        AddCommandOptions(parser, command);
        words.prepend(QStringLiteral("velmora-cli"));
        ok = parser.parse(words);
    }
    QCommandLineParser parser;
    bool ok = false;
};

// What the source answers for any camera.
std::optional<onvif::Credential> Answer(onvif::CredentialSource& source) {
    std::optional<onvif::Credential> answer;
    source.Lookup(MacAddress{0xA4, 0x6C, 0x13, 1, 2, 3},
                  [&answer](std::optional<onvif::Credential> login) { answer = std::move(login); });
    return answer;
}

struct Pipe {
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = UniqueFd(fds[0]);
            write = UniqueFd(fds[1]);
        }
    }
    void Put(std::string_view text) {
        ASSERT_EQ(::write(write.get(), text.data(), text.size()),
                  static_cast<ssize_t>(text.size()));
    }
    UniqueFd read;
    UniqueFd write;
};

TEST(CliCredentials, EverySearchingCommandTakesTheLoginOptions) {
    for (const CliCommand command : kEveryCliCommand) {
        if (command == CliCommand::kJournal) {
            continue;  // reads the journal only
        }
        SCOPED_TRACE(std::string(CommandWords(command)));
        const Parsed parsed(command,
                            {QStringLiteral("--username"), QStringLiteral("admin"),
                             QStringLiteral("--password-stdin"), QStringLiteral("--no-keyring")});
        EXPECT_TRUE(parsed.ok) << parsed.parser.errorText().toStdString();
    }
    const Parsed withValue(CliCommand::kSearch, {QStringLiteral("--password=x")});
    EXPECT_FALSE(withValue.ok) << "a password as an argument value";
}

TEST(CliCredentials, OptionsThatDoNotMakeALoginAreRefused) {
    const struct {
        QStringList words;
        std::string message;
    } cases[] = {
        {{QStringLiteral("--username"), QStringLiteral("admin")},
         "--username needs --password-file F or --password-stdin (a password is never an "
         "argument, which others can see)"},
        {{QStringLiteral("--password-stdin")}, "--password-stdin needs --username"},
        {{QStringLiteral("--password-file"), QStringLiteral("/nonexistent")},
         "--password-file needs --username"},
        {{QStringLiteral("--username"), QStringLiteral("admin"), QStringLiteral("--password-stdin"),
          QStringLiteral("--password-file"), QStringLiteral("/nonexistent")},
         "give --password-file or --password-stdin, not both"},
        {{QStringLiteral("--username="), QStringLiteral("--password-stdin")},
         "--username takes a user name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.join(QLatin1Char(' ')).toStdString());
        const Parsed parsed(CliCommand::kSearch, c.words);
        ASSERT_TRUE(parsed.ok) << parsed.parser.errorText().toStdString();
        const CredentialsOrError made = CredentialsFromOptions(parsed.parser);
        ASSERT_EQ(made.index(), 1U);
        EXPECT_EQ(std::get<1>(made), c.message);
    }
}

TEST(CliCredentials, WithoutAUserTheKeyringIsAskedUnlessTurnedOff) {
    const Parsed keyring(CliCommand::kWatch, {});
    CredentialsOrError made = CredentialsFromOptions(keyring.parser);
    ASSERT_EQ(made.index(), 0U);
    EXPECT_NE(dynamic_cast<onvif::KeyringCredentials*>(std::get<0>(made).get()), nullptr);

    const Parsed none(CliCommand::kWatch, {QStringLiteral("--no-keyring")});
    made = CredentialsFromOptions(none.parser);
    ASSERT_EQ(made.index(), 0U);
    EXPECT_EQ(Answer(*std::get<0>(made)), std::nullopt);
}

class PasswordFileTest : public testing::Test {
  protected:
    std::string Write(const char* name, std::string_view content, mode_t mode = 0600) {
        const std::string path = dir.path().toStdString() + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        ::chmod(path.c_str(), mode);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(PasswordFileTest, RefusesWhatOthersCouldReadOrSwapAndWhatHoldsNoPassword) {
    const std::string base = dir.path().toStdString();
    const std::string link = base + "/link";
    ASSERT_EQ(::symlink(Write("target", kSecret).c_str(), link.c_str()), 0);
    const std::string fifo = base + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string foreign = Write("foreign", kSecret);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0) << "the tests run as root";
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {base + "/missing", ": cannot open: No such file or directory"},
        {base, ": is a directory"},
        {link, ": is a symbolic link; name the file itself"},
        {fifo, ": is not a plain file"},
        {Write("group", kSecret, 0640), ": group or others may read or write it; chmod 600 it"},
        {Write("world", kSecret, 0604), ": group or others may read or write it; chmod 600 it"},
        {Write("group-writes", kSecret, 0620),
         ": group or others may read or write it; chmod 600 it"},
        {foreign, ": belongs to another user"},
        {Write("empty", ""), ": the password is empty"},
        {Write("empty-line", std::string("\n") + kSecret), ": the password is empty"},
        {Write("long", std::string(5000, 'x')), ": the password is longer than 4096 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const PasswordRead read = ReadPasswordFile(c.path);
        ASSERT_EQ(read.index(), kPasswordRefused) << "accepted";
        EXPECT_EQ(std::get<kPasswordRefused>(read), "--password-file " + c.path + c.reason);
    }
}

TEST_F(PasswordFileTest, TakesTheFirstLineWithoutItsLineEnd) {
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"no newline", kSecret},
        {"newline", std::string(kSecret) + "\n"},
        {"CR LF and more", std::string(kSecret) + "\r\nsecond line\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PasswordRead read = ReadPasswordFile(Write("password", c.content));
        ASSERT_EQ(read.index(), kReadPassword) << std::get<kPasswordRefused>(read);
        EXPECT_EQ(std::get<kReadPassword>(read), kSecret);
    }
}

TEST_F(PasswordFileTest, TheLoginGoesToEveryCameraAndTheProcessCannotBeDumped) {
    const std::string path = Write("password", std::string(kSecret) + "\n");
    const Parsed parsed(CliCommand::kSetIp,
                        {QStringLiteral("--username"), QStringLiteral("admin"),
                         QStringLiteral("--password-file"), QString::fromStdString(path)});
    ASSERT_TRUE(parsed.ok);
    const CredentialsOrError made = CredentialsFromOptions(parsed.parser);
    ASSERT_EQ(made.index(), 0U) << std::get<1>(made);
    const auto login = Answer(*std::get<0>(made));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->username, "admin");
    EXPECT_EQ(login->password, kSecret);
    EXPECT_FALSE(ProcessIsDumpable());
}

TEST(PasswordStdin, ReadsOneLineAndLeavesTheRest) {
    Pipe input;
    input.Put(std::string(kSecret) + "\nthe next reader's\n");
    const Parsed parsed(CliCommand::kSearch, {QStringLiteral("--username"), QStringLiteral("admin"),
                                              QStringLiteral("--password-stdin")});
    const CredentialsOrError made =
        CredentialsFromOptions(parsed.parser, CredentialInputs{.stdinFd = input.read.get()});
    ASSERT_EQ(made.index(), 0U) << std::get<1>(made);
    const auto login = Answer(*std::get<0>(made));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->password, kSecret);
    input.write.reset();
    char rest[64] = {};
    EXPECT_EQ(std::string(rest, static_cast<std::size_t>(::read(input.read.get(), rest, 64))),
              "the next reader's\n");

    Pipe closed;
    closed.write.reset();
    const PasswordRead nothing = ReadPasswordLine(closed.read.get());
    ASSERT_EQ(nothing.index(), kPasswordRefused);
    EXPECT_EQ(std::get<kPasswordRefused>(nothing), "--password-stdin: the password is empty");
}

bool Echoes(int fd) {
    termios now{};
    return ::tcgetattr(fd, &now) == 0 && (now.c_lflag & ECHO) != 0;
}

TEST(PasswordStdin, ATerminalDoesNotEchoThePasswordAndEchoesAgainAfter) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const UniqueFd masterFd(master);
    const UniqueFd slaveFd(slave);
    ASSERT_TRUE(Echoes(slave));
    Pipe prompt;

    PasswordRead read;
    std::thread reader([&] { read = ReadPasswordLine(slave, prompt.write.get()); });
    // Typed only once the reader has turned the echo off, as a person would.
    const bool quiet = test::WaitUntil([slave] { return !Echoes(slave); });
    const std::string typed = std::string(kSecret) + "\n";
    if (quiet) {
        EXPECT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    } else {
        EXPECT_EQ(::write(master, "\n", 1), 1);  // lets the reader end
    }
    reader.join();
    ASSERT_TRUE(quiet) << "the terminal kept echoing while the password was read";
    ASSERT_EQ(read.index(), kReadPassword);
    EXPECT_EQ(std::get<kReadPassword>(read), kSecret);
    EXPECT_TRUE(Echoes(slave)) << "the echo was not set back";

    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char shown[256] = {};
    const ssize_t got = ::read(master, shown, sizeof(shown));
    EXPECT_EQ(std::string(shown, got > 0 ? static_cast<std::size_t>(got) : 0U).find(kSecret),
              std::string::npos)
        << "the password was echoed";
    prompt.write.reset();
    char said[64] = {};
    EXPECT_EQ(std::string(said, static_cast<std::size_t>(::read(prompt.read.get(), said, 64))),
              "Password: \n");
}

}  // namespace
}  // namespace velmora::cli
