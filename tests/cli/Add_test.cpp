#include "cli/CliCase.h"

namespace
{

using cli_case::answerTo;
using cli_case::FinishedProgram;
using cli_case::json;
using cli_case::run;
using cli_case::TestCertificate;
using cli_case::Words;
using testing::HasSubstr;

class Add : public cli_case::WithDevice, public testing::WithParamInterface<const char*>
{
protected:
    static std::string certificateOf(const std::string& commonName, bool isCA = true)
    {
        TestCertificate certificate;
        certificate.commonName = commonName;
        certificate.isCA = isCA;
        return certificate.pem();
    }

    static Words words(const Words& paths)
    {
        Words all = {GetParam(), "add", "web"};
        all.insert(all.end(), paths.begin(), paths.end());
        return all;
    }

    std::size_t count() const
    {
        return answerTo({GetParam(), "list", "web"})["certificates"].size();
    }

    static Words resultsOf(const json& answer)
    {
        Words results;
        for (const auto& row : answer["certificates"]) {
            results.push_back(row["result"]);
        }
        return results;
    }
};

TEST_P(Add, TakesEachCertificateOfEachFile)
{
    daemon.start();
    const std::string one = file("one.pem", {certificateOf("A")});
    const std::string two = file("two.pem", {"text\n", certificateOf("B"), certificateOf("C")});
    const json answer = answerTo(words({one, two}));
    EXPECT_EQ(resultsOf(answer), (Words{"added", "added", "added"}));
    EXPECT_EQ(answer["counts"]["added"], 3);
    EXPECT_EQ(answer["certificates"][0]["source"], one);
    EXPECT_EQ(answer["certificates"][2]["source"], two + ", 2 of 2");
    EXPECT_EQ(count(), 3U);
    EXPECT_EQ(leftovers(), std::set<std::string>());
}

TEST_P(Add, ReadsTheStandardInput)
{
    daemon.start();
    const std::string one = file("one.pem", {certificateOf("A")});
    const FinishedProgram finished = cli_case::runWithInput(words({"-"}), one);
    EXPECT_EQ(finished.status, 0) << finished.errors;
    EXPECT_THAT(finished.output, HasSubstr("standard input"));
    EXPECT_EQ(count(), 1U);
}

TEST_P(Add, OfWhatIsThereAlreadyIsDone)
{
    daemon.start();
    const std::string one = file("one.pem", {certificateOf("A")});
    const std::string id = answerTo(words({one}))["certificates"][0]["id"];
    const json again = answerTo(words({one}));
    EXPECT_EQ(resultsOf(again), Words{"alreadyThere"});
    EXPECT_EQ(again["certificates"][0]["id"], id);
    EXPECT_EQ(run(words({one})).status, 0);
    EXPECT_EQ(count(), 1U);
}

TEST_P(Add, FindsWhatIsThereAlreadyInAnotherTextOfIt)
{
    daemon.start();
    const std::string pem = certificateOf("A");
    run(words({file("one.pem", {pem})}));
    std::string folded = pem;
    folded.insert(pem.find('\n') + 11, "\n");
    EXPECT_EQ(resultsOf(answerTo(words({file("folded.pem", {folded})}))), Words{"alreadyThere"});
}

// The daemon answers with the same code as for the same certificate.
TEST_P(Add, OfAnotherOneWithTheSameNameIsRefusedWhereNamesAreUnique)
{
    configure("ca yes\ntrustedClients yes\nuniqueCaByCn yes\nuniqueTrustedClientByCn yes\n");
    daemon.start();
    run(words({file("one.pem", {certificateOf("A")})}));
    const FinishedProgram other = run(words({file("other.pem", {certificateOf("A")})}));
    EXPECT_EQ(other.status, 8);
    EXPECT_THAT(other.errors, HasSubstr("1 of 1 certificates refused"));
}

TEST_P(Add, AddsTheOthersWhenOneIsRefused)
{
    daemon.start();
    const std::string broken = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
    const std::string bundle = file("b.pem", {certificateOf("A"), broken, certificateOf("B")});
    const FinishedProgram finished = run(words({bundle}));
    EXPECT_EQ(finished.status, 8);
    EXPECT_THAT(finished.output, HasSubstr("\n2 added, 0 already there, 1 refused\n"));
    EXPECT_THAT(finished.errors, HasSubstr("1 of 3 certificates refused, " + bundle +
                                           ", 2 of 3 (Bad certificate format)"));
    EXPECT_EQ(count(), 2U);
    const json again = answerTo(words({bundle}));
    EXPECT_EQ(resultsOf(again), (Words{"alreadyThere", "refused", "alreadyThere"}));
    EXPECT_EQ(again["error"]["status"], "refused");
    EXPECT_EQ(again["error"]["returnCode"], 9);
}

TEST_P(Add, ReportsWhatWasNotSentWhenTheDaemonIsOff)
{
    daemon.start();
    daemon.stop();
    const json answer = answerTo(words({file("b.pem", {certificateOf("A"), certificateOf("B")})}));
    EXPECT_EQ(resultsOf(answer), (Words{"notSent", "notSent"}));
    EXPECT_EQ(answer["counts"]["notSent"], 2);
    EXPECT_EQ(answer["error"]["status"], "daemon-off");
    EXPECT_EQ(leftovers(), std::set<std::string>());
}

struct InputRow {
    const char* sentence;
    std::string text;
    const char* why;
};

TEST_P(Add, SendsNothingWhereAFileCannotBeRead)
{
    daemon.start();
    const std::string good = file("good.pem", {certificateOf("A")});
    const InputRow rows[] = {
        {"DER, with the command that converts it", std::string("\x30\x82\x01\x01\x30", 5),
         "is DER and not PEM; convert it: openssl x509 -inform DER -in "},
        {"half a certificate", "-----BEGIN CERTIFICATE-----\nAAAA\n", "certificate 1 of "},
        {"a key", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n",
         "holds no PEM certificate"},
        {"nothing", "", "holds no PEM certificate"},
    };
    for (const InputRow& row : rows) {
        SCOPED_TRACE(row.sentence);
        const FinishedProgram finished = run(words({good, file("bad.pem", {row.text})}));
        EXPECT_EQ(finished.status, 1);
        EXPECT_THAT(finished.errors, HasSubstr(row.why));
        EXPECT_EQ(finished.output, "");
    }
    const FinishedProgram missing = run(words({good, files / "missing"}));
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.errors, HasSubstr("No such file or directory; nothing was sent"));
    EXPECT_EQ(count(), 0U);
}

INSTANTIATE_TEST_SUITE_P(To, Add, testing::Values("ca", "client"),
                         [](const auto& row) { return std::string(row.param); });

using AddCA = cli_case::WithDaemon;

TEST_F(AddCA, OfACertificateThatIsNoAuthorityIsRefused)
{
    TestCertificate certificate;
    certificate.isCA = false;
    const auto finished = run({"ca", "add", "web", file("leaf.pem", {certificate.pem()})});
    EXPECT_EQ(finished.status, 8);
    EXPECT_THAT(finished.errors, HasSubstr("(Bad CA)"));
}

TEST_F(AddCA, ToAFullStoreIsRefused)
{
    configure("ca yes\nmaximumCA 1\n");
    daemon.restart();
    addCA("One");
    const auto answer = answerTo({"ca", "add", "web", file("a.pem", {TestCertificate().pem()})});
    EXPECT_EQ(answer["certificates"][0]["reason"], "Too many CA");
    EXPECT_EQ(answer["error"]["returnCode"], 32);
}

} // namespace
