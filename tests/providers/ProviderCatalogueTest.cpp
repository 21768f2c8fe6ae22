#include "platform/UserDefaults.h"
#include "providers/ProviderType.h"
#include "providers/ProviderURLValidator.h"
#include "support/TestServices.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Kind = ProviderURLValidator::ValidationError::Kind;

struct AddressCase {
    const char* baseURL;
    bool withoutKey;
    std::optional<Kind> refusal;  // nothing: accepted
    const char* detail = nullptr; // the accepted URL's path, or the refusal's payload when it matters
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << '"' << c.baseURL << '"' << (c.withoutKey ? " without key" : " with key");
}

class ChatCompletionsAddress : public ::testing::TestWithParam<AddressCase> {};

constexpr std::optional<Kind> accepted = std::nullopt;

const AddressCase addressCases[] = {
    {"https://api.openai.com/v1", false, accepted, "/v1/chat/completions"},
    {"  http://localhost:11434/v1 \n", true, accepted, "/v1/chat/completions"},
    {"https://example.com/v1/", false, accepted, "/v1//chat/completions"},
    {"HTTPS://Api.Example.com/v1", false, accepted, "/v1/chat/completions"},
    {"https://100.100.100.201", false, accepted, "/chat/completions"},
    // A key goes over plain http only to this machine or the user's private network.
    {"Http://203.0.113.5/v1", false, Kind::cleartextKeyToRemoteHost, "203.0.113.5"},
    {"http://models.example.com/v1", false, Kind::cleartextKeyToRemoteHost, "models.example.com"},
    {"http://192.168.1.10:1234/v1", false, accepted, nullptr},
    {"http://localhost:11434/v1", false, accepted, nullptr},
    // Credentials written into the address are refused whatever the host.
    {"https://user:secret@api.example.com/v1", false, Kind::credentialsInURL, nullptr},
    {"http://user@localhost:11434/v1", true, Kind::credentialsInURL, nullptr},
    {"https://:pw@api.example.com/v1", false, Kind::credentialsInURL, nullptr},
    {"", false, Kind::invalidScheme, nullptr},
    {"ftp://files.example.com/v1", false, Kind::invalidScheme, "ftp"},
    {"FTP://files.example.com", false, Kind::invalidScheme, "FTP"},
    {"http:///v1", false, Kind::missingHost, nullptr},
    {"http://exa mple.com/v1", false, Kind::malformedURL, nullptr},
    // Metadata endpoints, with or without a key.
    {"http://169.254.169.254/latest", false, Kind::metadataEndpointBlocked, "169.254.169.254"},
    {"http://169.254.10.20", true, Kind::metadataEndpointBlocked, "169.254.10.20"},
    {"http://100.100.100.200/v1", false, Kind::metadataEndpointBlocked, "100.100.100.200"},
    {"http://[FD00:EC2::254]/v1", false, Kind::metadataEndpointBlocked, "fd00:ec2::254"},
    // The same hosts in the other notations a resolver accepts.
    {"http://[::ffff:169.254.169.254]/", false, Kind::metadataEndpointBlocked, nullptr},
    {"http://[::ffff:a9fe:a9fe]/", false, Kind::metadataEndpointBlocked, nullptr},
    {"http://[fd00:ec2:0:0::254]/", false, Kind::metadataEndpointBlocked, nullptr},
    {"http://[64:ff9b::a9fe:a9fe]/", false, Kind::metadataEndpointBlocked, nullptr},
    {"http://2852039166/", false, Kind::metadataEndpointBlocked, nullptr},
    {"http://0xA9FEA9FE/", false, Kind::metadataEndpointBlocked, nullptr},
    {"http://0251.0376.0251.0376/", false, Kind::metadataEndpointBlocked, nullptr},
    {"http://169.254.43518/", false, Kind::metadataEndpointBlocked, nullptr},
    {"http://169.254.169.254./", false, Kind::metadataEndpointBlocked, nullptr},
    {"http://[::ffff:100.100.100.200]/", true, Kind::metadataEndpointBlocked, nullptr},
    // Without a key only loopback, private networks and .local names.
    {"http://127.5.6.7/v1", true, accepted, nullptr},
    {"http://10.1.2.3:8080/v1", true, accepted, nullptr},
    {"http://172.16.0.1/v1", true, accepted, nullptr},
    {"http://172.31.255.255/v1", true, accepted, nullptr},
    {"http://192.168.1.10/v1", true, accepted, nullptr},
    {"http://[::1]:8080/v1", true, accepted, nullptr},
    {"http://studio.local/v1", true, accepted, nullptr},
    {"http://172.32.0.1/v1", true, Kind::remoteCleartextWithoutKey, "172.32.0.1"},
    {"http://192.169.0.1/v1", true, Kind::remoteCleartextWithoutKey, "192.169.0.1"},
    {"https://API.example.com/v1", true, Kind::remoteCleartextWithoutKey, "api.example.com"},
    {"http://[::2]/v1", true, Kind::remoteCleartextWithoutKey, "::2"},
    {"http://1.2.3.4.example.com/v1", true, Kind::remoteCleartextWithoutKey, nullptr},
    {"http://0.0.0.0/v1", true, Kind::remoteCleartextWithoutKey, nullptr},
};

} // namespace

TEST_P(ChatCompletionsAddress, IsAcceptedOrRefusedForTheRightReason) {
    const AddressCase& c = GetParam();
    const auto url = ProviderURLValidator::chatCompletionsURL(QString::fromUtf8(c.baseURL), c.withoutKey);
    if (!c.refusal) {
        ASSERT_TRUE(url.has_value()) << url.error().description().toStdString();
        EXPECT_TRUE(url->isValid());
        if (c.detail) {
            EXPECT_EQ(url->path(), c.detail);
        }
        return;
    }
    ASSERT_FALSE(url.has_value()) << url->toString().toStdString();
    EXPECT_EQ(url.error().kind(), *c.refusal) << url.error().description().toStdString();
    if (c.detail) {
        EXPECT_EQ(url.error().payload(), QString::fromUtf8(c.detail));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ChatCompletionsAddress, ::testing::ValuesIn(addressCases));

TEST(ProviderURLValidator, RefusalsExplainThemselves) {
    using Error = ProviderURLValidator::ValidationError;
    EXPECT_EQ(Error::invalidScheme(std::nullopt).description(),
              "The base URL uses an unsupported scheme 'nil'. Only http:// and https:// are allowed.");
    EXPECT_EQ(
        Error::metadataEndpointBlocked("169.254.169.254").description(),
        "The base URL points at a cloud metadata endpoint (169.254.169.254). This is blocked to prevent "
        "credential theft.");
    EXPECT_EQ(
        Error::remoteCleartextWithoutKey("example.com").description(),
        "Custom provider 'example.com' is remote and has no API key. For security, only loopback (localhost "
        "/ 127.0.0.1) and private-network IPs are allowed without a key.");
    EXPECT_EQ(Error::malformedURL().description(),
              "The base URL could not be parsed. Expected something like https://api.example.com/v1");
    EXPECT_EQ(Error::missingHost().description(),
              "The base URL has no host. Expected something like https://api.example.com/v1");
}

TEST(ProviderType, RawValuesOrderAndDefaultAddresses) {
    QStringList raw;
    QStringList addresses;
    for (ProviderType type : ProviderType::allCases()) {
        raw << type.toRawValue();
        if (type != ProviderType(ProviderType::custom))
            addresses << type.baseURL();
        EXPECT_EQ(ProviderType::fromRawValue(type.toRawValue()), type);
        EXPECT_EQ(ProviderType::fromJson(type.toJson()), type);
    }
    EXPECT_EQ(raw, (QStringList{"openai", "groq", "perplexity", "deepgram", "elevenlabs", "mistral",
                                "openrouter", "custom"}));
    EXPECT_EQ(addresses, (QStringList{"https://api.openai.com/v1", "https://api.groq.com/openai/v1",
                                      "https://api.perplexity.ai", "https://api.deepgram.com/v1",
                                      "https://api.elevenlabs.io/v1", "https://api.mistral.ai/v1",
                                      "https://openrouter.ai/api/v1"}));
    EXPECT_EQ(ProviderType::fromRawValue("OpenAI"), std::nullopt);
    EXPECT_EQ(ProviderType::fromJson(QJsonValue(3)), std::nullopt);
}

TEST(ProviderType, TheCustomAddressIsTheSettingAsStored) {
    TestServices services{AppServices::Layer::platform};
    const ProviderType custom = ProviderType::custom;
    EXPECT_EQ(custom.baseURL(), "http://localhost:11434/v1");
    UserDefaults::shared().setValue("customProvider.baseURL", "http://192.168.1.5:8000/v1/");
    EXPECT_EQ(custom.baseURL(), "http://192.168.1.5:8000/v1/");

    UserDefaults::shared().setValue("customProvider.baseURL", "");
    EXPECT_EQ(custom.baseURL(), "");
    const auto url = ProviderURLValidator::chatCompletionsURL(custom.baseURL(), true);
    ASSERT_FALSE(url.has_value());
    EXPECT_EQ(url.error().kind(), Kind::invalidScheme);
    EXPECT_EQ(url.error().payload(), std::nullopt);
}
