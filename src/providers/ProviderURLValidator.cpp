/*
 * Builds the chat-completions URL for a base address and rejects it with a typed error at the
 * first rule it breaks. Hosts are judged from their text alone. For the metadata check,
 * normalizedAddress first reduces the many spellings of an address to one QHostAddress, so that a
 * single comparison covers them. The check for local and private hosts works separately, on the
 * lowercased host text. Each error carries the offending scheme or host where there is one, and
 * description() puts it into the message.
 */
#include "providers/ProviderURLValidator.h"

#include <QHostAddress>
#include <QStringList>

#include <array>

namespace {

const std::array<QHostAddress, 3>& blockedMetadataAddresses() {
    static const std::array<QHostAddress, 3> addresses{QHostAddress(QStringLiteral("169.254.169.254")),
                                                       QHostAddress(QStringLiteral("fd00:ec2::254")),
                                                       QHostAddress(QStringLiteral("100.100.100.200"))};
    return addresses;
}

// One part of a numeric IPv4 host as the C resolver reads it: decimal, octal with a leading 0, or hex.
std::optional<quint64> parseAddressPart(const QString& part) {
    // An empty part, as in "1..2", means the host is not a numeric address.
    if (part.isEmpty())
        return std::nullopt;
    int base = 10;
    QString digits = part;
    if (part.startsWith(QLatin1String("0x")) || part.startsWith(QLatin1String("0X"))) {
        base = 16;
        digits = part.mid(2);
        // A bare "0x" counts as zero.
        if (digits.isEmpty())
            return quint64{0};
    } else if (part.size() > 1 && part.startsWith(QLatin1Char('0'))) {
        // The size test keeps a lone "0" decimal. "0251" is read as octal 251, which is 169.
        base = 8;
        digits = part.mid(1);
    }
    if (digits.size() > 16)
        return std::nullopt;
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok, base);
    // Conversion fails on a digit the base lacks, such as the 8 in "08", and on ordinary host name
    // labels.
    if (!ok)
        return std::nullopt;
    return value;
}

// The IPv4 address behind the shorthand forms (2852039166, 0xA9FEA9FE, 0251.0376.0251.0376, 169.254.43518):
// the last part fills all bytes that the earlier parts leave.
std::optional<quint32> parseNumericIPv4(const QString& host) {
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.isEmpty() || parts.size() > 4)
        return std::nullopt;
    quint64 address = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const std::optional<quint64> value = parseAddressPart(parts[i]);
        if (!value)
            return std::nullopt;
        const bool last = i == parts.size() - 1;
        // The last part covers 4 - i bytes. In 169.254.43518 it has index 2 and covers two bytes:
        // 43518 is 0xA9FE, so the result is 0xA9FEA9FE, or 169.254.169.254.
        const int remainingBytes = last ? int(4 - i) : 1;
        // Rejects a part too large for its bytes: 256 in a one-byte place leaves 1 after the
        // shift.
        if (*value >> (8 * remainingBytes) != 0)
            return std::nullopt;
        // A single-part host shifts by 32 bits, which is defined only because address is 64 bits
        // wide.
        address = last ? (address << (8 * remainingBytes)) | *value : (address << 8) | *value;
    }
    return quint32(address);
}

// The address a host stands for, with IPv6 forms that embed an IPv4 address reduced to that address.
std::optional<QHostAddress> normalizedAddress(QString host) {
    host = host.trimmed().toLower();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // A trailing dot marks a fully qualified name and does not change the host. Left in place, it
    // would add an empty part and make the numeric parse fail.
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    // Numeric IPv4 forms are settled here, so only IPv6 literals are of interest below; ordinary
    // host names end in nullopt.
    if (const std::optional<quint32> v4 = parseNumericIPv4(host))
        return QHostAddress(*v4);
    QHostAddress address;
    if (!address.setAddress(host) || address.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    // The scope names a network interface and is not part of the address bits being compared.
    address.setScopeId(QString());
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        return QHostAddress(v4);
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    // IPv4-compatible (::a.b.c.d) and the NAT64 well-known prefix (64:ff9b::/96) also reach the IPv4 host.
    static const quint8 nat64Prefix[12] = {0x00, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0};
    // Both flags start true, and any mismatch in the first twelve bytes clears them; the last four
    // bytes hold the IPv4 address.
    bool compatible = true;
    bool nat64 = true;
    for (int i = 0; i < 12; ++i) {
        compatible = compatible && bytes[i] == 0;
        nat64 = nat64 && bytes[i] == nat64Prefix[i];
    }
    const quint32 embedded =
        quint32(bytes[12]) << 24 | quint32(bytes[13]) << 16 | quint32(bytes[14]) << 8 | bytes[15];
    // ::1 also begins with twelve zero bytes, but its embedded value is 1, so it stays the IPv6
    // loopback address. 64:ff9b::a9fe:a9fe becomes 169.254.169.254.
    if ((compatible && embedded > 1) || nat64)
        return QHostAddress(embedded);
    return address;
}

} // namespace

// nullopt means the address had no scheme at all; description() then prints "nil" in its place.
ProviderURLValidator::ValidationError
ProviderURLValidator::ValidationError::invalidScheme(std::optional<QString> scheme) {
    return {Kind::invalidScheme, std::move(scheme)};
}

ProviderURLValidator::ValidationError
ProviderURLValidator::ValidationError::metadataEndpointBlocked(const QString& host) {
    return {Kind::metadataEndpointBlocked, host};
}

ProviderURLValidator::ValidationError
ProviderURLValidator::ValidationError::remoteCleartextWithoutKey(const QString& host) {
    return {Kind::remoteCleartextWithoutKey, host};
}

ProviderURLValidator::ValidationError ProviderURLValidator::ValidationError::malformedURL() {
    return {Kind::malformedURL, std::nullopt};
}

ProviderURLValidator::ValidationError ProviderURLValidator::ValidationError::missingHost() {
    return {Kind::missingHost, std::nullopt};
}

ProviderURLValidator::ValidationError
ProviderURLValidator::ValidationError::cleartextKeyToRemoteHost(const QString& host) {
    return {Kind::cleartextKeyToRemoteHost, host};
}

ProviderURLValidator::ValidationError ProviderURLValidator::ValidationError::credentialsInURL() {
    return {Kind::credentialsInURL, std::nullopt};
}

QString ProviderURLValidator::ValidationError::description() const {
    const QString payload = payload_.value_or(QStringLiteral("nil"));
    switch (kind_) {
    case Kind::invalidScheme:
        return QStringLiteral(
                   "The base URL uses an unsupported scheme '%1'. Only http:// and https:// are allowed.")
            .arg(payload);
    case Kind::metadataEndpointBlocked:
        return QStringLiteral("The base URL points at a cloud metadata endpoint (%1). This is blocked to "
                              "prevent credential theft.")
            .arg(payload);
    case Kind::remoteCleartextWithoutKey:
        return QStringLiteral(
                   "Custom provider '%1' is remote and has no API key. For security, only loopback "
                   "(localhost / 127.0.0.1) and private-network IPs are allowed without a key.")
            .arg(payload);
    case Kind::malformedURL:
        return QStringLiteral("The base URL could not be parsed. Expected something like ") +
               QLatin1String(exampleURL);
    case Kind::missingHost:
        return QStringLiteral("The base URL has no host. Expected something like ") +
               QLatin1String(exampleURL);
    case Kind::cleartextKeyToRemoteHost:
        return QStringLiteral(
                   "The base URL sends your API key to '%1' over unencrypted http://. Use https://, "
                   "or a server on this computer or your private network.")
            .arg(payload);
    case Kind::credentialsInURL:
        return QStringLiteral("The base URL contains a user name or password. Remove it and enter the key in "
                              "the API Key field instead.");
    }
    return {};
}

// The order of the checks decides which error is reported when several apply. The host must be
// known to be present before the host rules run, and the metadata rule applies with or without a
// key.
std::expected<QUrl, ProviderURLValidator::ValidationError>
ProviderURLValidator::chatCompletionsURL(const QString& baseURL, bool withoutAPIKey) {
    // The suffix is added before parsing, so the checks see the exact URL that is returned. An
    // empty base becomes a relative path and fails for want of a scheme.
    const QString text = baseURL.trimmed() + QStringLiteral("/chat/completions");
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::unexpected(ValidationError::malformedURL());

    if (url.scheme().isEmpty())
        return std::unexpected(ValidationError::invalidScheme(std::nullopt));
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::unexpected(ValidationError::invalidScheme(text.left(text.indexOf(QLatin1Char(':')))));

    // isLocalOrPrivateHost compares with lowercase literals and relies on this.
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return std::unexpected(ValidationError::missingHost());
    if (!url.userInfo().isEmpty() || text.section(QLatin1Char('/'), 2, 2).contains(QLatin1Char('@')))
        return std::unexpected(ValidationError::credentialsInURL());
    if (isMetadataHost(host))
        return std::unexpected(ValidationError::metadataEndpointBlocked(host));
    // Without a key even https does not help a remote host; the scheme matters only when a key is
    // sent.
    if (withoutAPIKey && !isLocalOrPrivateHost(host))
        return std::unexpected(ValidationError::remoteCleartextWithoutKey(host));
    // A key in an Authorization header must not cross the internet readable to anyone on the way.
    if (!withoutAPIKey && scheme == QLatin1String("http") && !isLocalOrPrivateHost(host))
        return std::unexpected(ValidationError::cleartextKeyToRemoteHost(host));
    return url;
}

// Only address literals can match; a host name returns false without a lookup.
bool ProviderURLValidator::isMetadataHost(const QString& host) {
    const std::optional<QHostAddress> address = normalizedAddress(host);
    if (!address)
        return false;
    // The whole link-local range is refused, not just the one listed address.
    if (address->isInSubnet(QHostAddress(QStringLiteral("169.254.0.0")), 16))
        return true;
    for (const QHostAddress& blocked : blockedMetadataAddresses()) {
        if (*address == blocked)
            return true;
    }
    return false;
}

bool ProviderURLValidator::isLocalOrPrivateHost(const QString& host) {
    // IPv6 loopback is accepted with or without brackets, so callers may pass either form.
    if (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
        host == QLatin1String("::1") || host == QLatin1String("[::1]"))
        return true;

    // Needs a non-empty label before "local": "printer.local" passes, while "local" and ".local"
    // do not.
    const QStringList labels = host.split(QLatin1Char('.'));
    if (labels.size() >= 2 && labels.last() == QLatin1String("local") && !labels[labels.size() - 2].isEmpty())
        return true;

    const QStringList parts = host.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    // Only four-part dotted addresses go further; other names and shorthand such as "127.1" count
    // as remote.
    if (parts.size() != 4)
        return false;
    std::array<int, 4> octets{};
    for (int i = 0; i < 4; ++i) {
        const QString& part = parts[i];
        bool ok = true;
        // Digits are checked one by one because toInt would also accept a sign, as in "+10".
        for (QChar c : part)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        octets[i] = ok ? part.toInt(&ok) : -1;
        if (!ok || octets[i] > 255)
            return false;
    }
    const int a = octets[0];
    const int b = octets[1];
    return a == 127 || a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}
