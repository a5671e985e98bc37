#include "integration/DaemonCase.h"

#include "support/TestCertificate.h"

#include <ostrel/ExternalCertificatesAccessor.h>

#include <gmock/gmock.h>

#include <filesystem>

namespace
{

namespace fs = std::filesystem;
using daemon_case::payload;
using daemon_case::refusal;
using support::TestCertificate;
using testing::StartsWith;

/// The two kinds of store, and what they differ in.
struct Twin {
    const char* name;
    ostrel::TypeTarget target;
    const char* maximum;
    const char* uniqueByCn;
    int bad;
    int tooMany;
    int alreadyThere;
    std::vector<std::string> (ostrelApi::OstrelService::*list)();
};

void PrintTo(const Twin& twin, std::ostream* out)
{
    *out << twin.name;
}

const Twin twins[] = {
    {"CAs", ostrel::TargetCA, "maximumCA", "uniqueCaByCn", 30, 32, 33,
     &ostrelApi::OstrelService::getCAList},
    {"TrustedClients", ostrel::TargetClient, "maximumTrustedClients", "uniqueTrustedClientByCn", 40,
     42, 43, &ostrelApi::OstrelService::getTrustedClientList},
};

class Refusals : public daemon_case::WithDevice, public testing::WithParamInterface<Twin>
{
protected:
    /// Starts the daemon with these additional lines in the configuration of
    /// the service.
    void startWith(const std::string& settings)
    {
        device.addService("web", daemon_case::webConfiguration + settings);
        daemon.start();
    }

    /// Limits this store to `count` certificates. The limit for trusted clients
    /// takes effect only together with the limit for CAs.
    void startWithMaximum(int count)
    {
        const std::string number = ' ' + std::to_string(count) + '\n';
        const bool isCA = GetParam().target == ostrel::TargetCA;
        startWith((isCA ? "" : "maximumCA 0\n") + std::string(GetParam().maximum) + number);
    }

    std::string add(const std::string& text) const
    {
        const std::string path = pipeDirectory("web") + "/given.crt";
        support::writeText(path, text);
        return daemon_case::ask("web", GetParam().target, ostrel::CommandAdd, {path});
    }

    std::size_t count() const
    {
        ostrelApi::OstrelService service("web");
        return (service.*GetParam().list)().size();
    }
};

TEST_P(Refusals, FullStoreRefusesACertificate)
{
    startWithMaximum(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_THAT(add(TestCertificate().pem()), StartsWith(payload("")));
    }
    EXPECT_EQ(add(TestCertificate().pem()), refusal(GetParam().tooMany));
    EXPECT_EQ(count(), 3U);
}

TEST_P(Refusals, FullStoreAcceptsACertificateAfterARevocation)
{
    startWithMaximum(1);
    const std::string text = TestCertificate().pem();
    EXPECT_THAT(add(text), StartsWith(payload("")));
    EXPECT_EQ(add(TestCertificate().pem()), refusal(GetParam().tooMany));
    daemon_case::ask("web", GetParam().target, ostrel::CommandRevoke,
                     {support::fingerprintId(text)});
    EXPECT_THAT(add(TestCertificate().pem()), StartsWith(payload("")));
}

TEST_P(Refusals, StoreWithoutALimitAcceptsManyCertificates)
{
    startWithMaximum(0);
    for (int i = 0; i < 40; ++i) {
        ASSERT_THAT(add(TestCertificate().pem()), StartsWith(payload("")));
    }
    EXPECT_EQ(count(), 40U);
}

TEST_P(Refusals, StoreRefusesACertificateThatIsAlreadyThere)
{
    startWithMaximum(1);
    const std::string text = TestCertificate().pem();
    EXPECT_EQ(add(text), payload(support::fingerprintId(text)));
    EXPECT_EQ(add(text), refusal(GetParam().alreadyThere));
    EXPECT_EQ(add("Words around it\n" + text + "and behind.\n"), refusal(GetParam().alreadyThere));
    EXPECT_EQ(count(), 1U);
}

TEST_P(Refusals, StoreRefusesAUsedCommonNameIfNamesMustBeUnique)
{
    startWith(std::string(GetParam().uniqueByCn) + " yes\n");
    TestCertificate first;
    TestCertificate other;
    other.commonName = "Another CA";
    EXPECT_THAT(add(first.pem()), StartsWith(payload("")));
    EXPECT_THAT(add(other.pem()), StartsWith(payload("")));
    EXPECT_EQ(add(first.pem()), refusal(GetParam().alreadyThere));
    EXPECT_EQ(count(), 2U);
}

TEST_P(Refusals, StoreAcceptsAUsedCommonNameOtherwise)
{
    startWith(std::string(GetParam().uniqueByCn) + " no\n");
    EXPECT_THAT(add(TestCertificate().pem()), StartsWith(payload("")));
    EXPECT_THAT(add(TestCertificate().pem()), StartsWith(payload("")));
}

TEST_P(Refusals, StoreRefusesAnInvalidCertificate)
{
    startWith("");
    const std::string text = TestCertificate().pem();
    std::string changed = text;
    changed.replace(100, 4, "????");
    const struct {
        const char* sentence;
        std::string text;
    } rows[] = {
        {"nothing", ""},
        {"plain words", "This is not a certificate.\n"},
        {"the begin line alone", "-----BEGIN CERTIFICATE-----\n"},
        {"no end line", text.substr(0, text.size() - 30)},
        {"half of the data", text.substr(0, 200) + "\n-----END CERTIFICATE-----\n"},
        {"characters that are not base64", changed},
        {"an empty block", "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n"},
        {"another kind of block", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"},
        {"bytes that are not text", std::string(1000, '\0')},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(add(row.text), refusal(9)) << row.sentence;
    }
    EXPECT_EQ(count(), 0U);
}

TEST_P(Refusals, OnlyTheCaStoreRefusesANonAuthority)
{
    startWith("");
    TestCertificate leaf;
    leaf.isCA = false;
    const bool isCA = GetParam().target == ostrel::TargetCA;
    const std::string text = leaf.pem();
    EXPECT_EQ(add(text), isCA ? refusal(30) : payload(support::fingerprintId(text)));
    EXPECT_EQ(count(), isCA ? 0U : 1U);
}

TEST_P(Refusals, CommandsRefuseAnIdThatIsNotListed)
{
    startWith("");
    const std::string text = TestCertificate().pem();
    add(text);
    const std::string id = support::fingerprintId(text);
    const std::string notIds[] = {
        "",          "0000000000000000", "../ca/" + id,          "./" + id, id + "/", id + "\n",
        id + ".key", ".cacheddata",      ".cacheddata/list.txt", ".",       "..",     "/etc/passwd",
    };
    const ostrel::CommandType questions[] = {
        ostrel::CommandInfo,
        ostrel::CommandDetails,
        ostrel::CommandGetCert,
        ostrel::CommandPath,
        ostrel::CommandGetOverwrittenData,
    };
    for (const std::string& notId : notIds) {
        for (const ostrel::CommandType question : questions) {
            EXPECT_THAT(daemon_case::ask("web", GetParam().target, question, {notId}),
                        testing::AnyOf(refusal(GetParam().bad), refusal(4)))
                << notId << ", question " << question;
        }
        // No argument of a revocation has an effect when one of them is not an id.
        const bool isId = notId == "0000000000000000";
        EXPECT_THAT(daemon_case::ask("web", GetParam().target, ostrel::CommandRevoke,
                                     isId ? std::vector{notId} : std::vector{notId, id}),
                    isId ? testing::AnyOf(payload(""), payload(""))
                         : testing::AnyOf(refusal(GetParam().bad), refusal(4)))
            << notId;
    }
    EXPECT_EQ(count(), 1U);
}

TEST_P(Refusals, UnwritableListMakesAnAdditionFailWithoutAnyEffect)
{
    startWith("");
    add(TestCertificate().pem());
    const std::string word = GetParam().target == ostrel::TargetCA ? "ca" : "client";
    const ostrel::ExternalCertificatesAccessor paths("web", word);
    const std::string list = support::readText(paths.listPath());
    const std::string map = support::readText(paths.cnMapPath());
    fs::remove(paths.listPath());
    fs::create_directory(paths.listPath());
    const std::string other = TestCertificate().pem();
    EXPECT_EQ(add(other), refusal(GetParam().bad + 1));
    EXPECT_EQ(support::readText(paths.cnMapPath()), map);
    EXPECT_FALSE(fs::exists(paths.certPath(support::fingerprintId(other))));
    fs::remove(paths.listPath());
    support::writeText(paths.listPath(), list);
    EXPECT_EQ(add(other), payload(support::fingerprintId(other)));
    EXPECT_EQ(count(), 2U);
}

TEST_P(Refusals, CommandsRefuseAStoreThatTheServiceLacks)
{
    device.addService("bare", "managmentGroup ostrel\n");
    startWith("");
    EXPECT_EQ(daemon_case::ask("bare", GetParam().target, ostrel::CommandList), refusal(7));
}

INSTANTIATE_TEST_SUITE_P(Of, Refusals, testing::ValuesIn(twins),
                         [](const auto& row) { return row.param.name; });

} // namespace
