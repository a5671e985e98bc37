#include "commands/Ids.h"
#include "commands/PemInput.h"
#include "failure/Failure.h"

#include "support/TextFiles.h"

#include <gmock/gmock.h>

namespace
{

using namespace ostrelctl;
using testing::ElementsAre;
using testing::HasSubstr;

const std::string a = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
const std::string b = "-----BEGIN CERTIFICATE-----\nBBBB\nBB==\n-----END CERTIFICATE-----\n";

class Input : public testing::Test
{
protected:
    std::string given(const std::string& text) const
    {
        support::writeText(directory / "given", text);
        return directory / "given";
    }
    std::vector<std::string> blocksOf(const std::string& text) const
    {
        std::vector<std::string> blocks;
        for (const GivenCertificate& each : certificatesOf(given(text))) {
            blocks.push_back(each.pem);
        }
        return blocks;
    }
    std::string failureOf(const std::string& text) const
    {
        try {
            certificatesOf(given(text));
            return "none";
        } catch (const Failure& failure) {
            return failure.what() + ("; " + failure.next);
        }
    }

    const support::TemporaryDirectory directory;
};

struct TextRow {
    const char* sentence;
    std::string text;
    std::vector<std::string> blocks;
};

std::string withCarriageReturns(std::string text)
{
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) {
        text.insert(at, "\r");
    }
    return text;
}

TEST_F(Input, IsEveryCertificateOfAText)
{
    const TextRow rows[] = {
        {"one", a, {a}},
        {"several", a + b + a, {a, b, a}},
        {"text around them", "subject=x\n" + a + "\n\nissuer\n" + b + "end", {a, b}},
        {"the line ends of another system", withCarriageReturns(a + b), {a, b}},
        {"blanks at the ends of lines",
         "-----BEGIN CERTIFICATE----- \nAAAA\t\n-----END CERTIFICATE-----",
         {a}},
        {"no line feed at the end", a.substr(0, a.size() - 1), {a}},
        {"other blocks beside them",
         "-----BEGIN PRIVATE KEY-----\nKKKK\n-----END PRIVATE KEY-----\n" + b,
         {b}},
    };
    for (const TextRow& row : rows) {
        EXPECT_EQ(blocksOf(row.text), row.blocks) << row.sentence;
    }
}

TEST_F(Input, NamesWhichCertificateOfItsFileEachOneIs)
{
    const std::string path = given(a + b);
    EXPECT_EQ(certificatesOf(path)[1].source, path + ", 2 of 2");
    EXPECT_EQ(certificatesOf(given(a))[0].source, path);
}

TEST_F(Input, ThatEndsWithinACertificateIsRefused)
{
    for (std::size_t length = 0; length < a.size() - 1; ++length) {
        const std::string failure = failureOf(a.substr(0, length));
        const bool isBegun = length >= a.find('\n');
        EXPECT_THAT(failure, HasSubstr(isBegun ? "certificate 1 of " : "holds no PEM certificate"))
            << length;
    }
    EXPECT_THAT(failureOf("-----BEGIN CERTIFICATE-----\nAAAA\n" + b),
                HasSubstr("certificate 1 of "));
    EXPECT_THAT(failureOf(a + "-----BEGIN CERTIFICATE-----\n"), HasSubstr("certificate 2 of "));
}

TEST_F(Input, ThatIsDerIsRefusedWithTheCommandThatConvertsIt)
{
    const std::string path = directory / "given";
    for (const char* start : {"\x30\x82", "\x30\x81", "\x30\x84"}) {
        EXPECT_EQ(failureOf(start + std::string("\x05\xa0\x30\x82")),
                  path + " is DER and not PEM; convert it: openssl x509 -inform DER -in " + path +
                      " -out " + path + ".pem");
    }
    EXPECT_THAT(failureOf("0 is no start of DER"), HasSubstr("holds no PEM certificate"));
    EXPECT_THAT(failureOf("\x30"), HasSubstr("holds no PEM certificate"));
}

TEST_F(Input, ThatIsDerHasItsNameQuotedForTheShell)
{
    const std::string path = directory / "it's given";
    support::writeText(path, "\x30\x82\x05\xa0");
    try {
        certificatesOf(path);
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_THAT(failure.next, HasSubstr("/it'\\''s given' -out '"));
    }
}

TEST_F(Input, ThatIsADirectoryCannotBeRead)
{
    try {
        certificatesOf(directory.path());
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(),
                     ("cannot read " + directory.path() + ": Is a directory").c_str());
    }
}

struct IdRow {
    const char* sentence;
    std::string given;
    std::string found;
    ExitStatus status;
};

TEST(IdNamed, IsItselfOrTheOnlyOneThatBeginsSo)
{
    const std::vector<std::string> all = {"1a2b", "1a2b3c", "1a9f", "77"};
    const IdRow rows[] = {
        {"the whole id", "77", "77", ExitStatus::Done},
        {"the start of one", "7", "77", ExitStatus::Done},
        {"a whole id that others begin with", "1a2b", "1a2b", ExitStatus::Done},
        {"the start of one of them", "1a2b3", "1a2b3c", ExitStatus::Done},
        {"the start of several", "1a", "", ExitStatus::Usage},
        {"the start of none", "2", "", ExitStatus::NoCertificate},
        {"more than an id", "770", "", ExitStatus::NoCertificate},
        {"other letters", "1A2B", "", ExitStatus::NoCertificate},
        {"nothing", "", "", ExitStatus::NoCertificate},
    };
    for (const IdRow& row : rows) {
        SCOPED_TRACE(row.sentence);
        try {
            EXPECT_EQ(idNamed(row.given, all), row.found);
            EXPECT_EQ(row.status, ExitStatus::Done);
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.status, row.status);
        }
    }
}

TEST(IdNamed, ListsTheCandidates)
{
    try {
        idNamed("1", {"12", "13", "2"});
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_THAT(failure.candidates, ElementsAre("12", "13"));
        EXPECT_EQ(failure.next, "type more of one: 12 13");
    }
}

} // namespace
