#include <string>

#include <gtest/gtest.h>

#include "camsim/soap_scan.h"
#include "camsim/wsd_messages.h"

namespace velmora::camsim {
namespace {

constexpr const char* kToken =
    "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Header>"
    "<Security s:mustUnderstand=\"1\" xmlns=\"http://docs.oasis-open.org/wss/2004/01/"
    "oasis-200401-wss-wssecurity-secext-1.0.xsd\"><UsernameToken><Username>a&amp;b</Username>"
    "<Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
    "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">ZGln</Password>"
    "<Nonce>bm9uY2U=</Nonce><wsu:Created xmlns:wsu=\"u\">2024-05-01T12:00:00Z</wsu:Created>"
    "</UsernameToken></Security></s:Header><s:Body>"
    "<tds:GetDeviceInformation xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"/>"
    "</s:Body></s:Envelope>";

TEST(SoapScan, ReadsTheCallAndTheToken) {
    SoapScan scan;
    ASSERT_EQ(ScanSoap(kToken, scan), std::nullopt);
    EXPECT_EQ(scan.action, "GetDeviceInformation");
    EXPECT_EQ(scan.actionNamespace, "http://www.onvif.org/ver10/device/wsdl");
    ASSERT_TRUE(scan.token);
    EXPECT_EQ(scan.token->username, "a&b");
    EXPECT_EQ(scan.token->password, "ZGln");
    EXPECT_TRUE(scan.token->passwordType.ends_with("#PasswordDigest"));
    EXPECT_EQ(scan.token->nonce, "bm9uY2U=");
    EXPECT_EQ(scan.token->created, "2024-05-01T12:00:00Z");
}

TEST(SoapScan, ResolvesTheDefaultNamespaceAndReadsAProbe) {
    // The shape npm's onvif package sends: default namespaces, no prefixes.
    const std::string probe =
        "<Envelope xmlns=\"http://www.w3.org/2003/05/soap-envelope\"><Header>"
        "<wsa:MessageID xmlns:wsa=\"a\">urn:uuid:1</wsa:MessageID></Header><Body>"
        "<Probe xmlns=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\">"
        "<Types>dn:NetworkVideoTransmitter</Types><Scopes /></Probe></Body></Envelope>";
    SoapScan scan;
    ASSERT_EQ(ScanSoap(probe, scan), std::nullopt);
    EXPECT_EQ(scan.action, "Probe");
    EXPECT_EQ(scan.actionNamespace, "http://schemas.xmlsoap.org/ws/2005/04/discovery");
    EXPECT_EQ(scan.messageId, "urn:uuid:1");
    EXPECT_EQ(scan.types, "dn:NetworkVideoTransmitter");
    EXPECT_FALSE(scan.token);
}

TEST(SoapScan, RefusesWhatIsNoSoundEnvelope) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    const std::string body = "<e:Envelope xmlns:e=\"x\"><e:Body><A/></e:Body></e:Envelope>";
    const Case cases[] = {
        {"doctype", "<!DOCTYPE e:Envelope [<!ENTITY a \"b\">]>" + body, "DOCTYPE"},
        {"unknown entity", "<e:Envelope><e:Body><A>&a;</A></e:Body></e:Envelope>", "entity"},
        {"unbalanced", "<e:Envelope><e:Body><A></e:Body></e:Envelope>", "closes nothing"},
        {"cut short", body.substr(0, body.size() - 5), "'>'"},
        {"not closed", "<e:Envelope><e:Body>", "not closed"},
        {"other root", "<html><body/></html>", "Envelope"},
        {"two roots", body + body, "Envelope"},
        {"not xml", "garbage", "not closed"},
        {"deep", "<e:Envelope>" + std::string(70 * 3, 'x'), "not closed"},
    };
    for (const Case& c : cases) {
        SoapScan scan;
        const auto error = ScanSoap(c.text, scan);
        ASSERT_TRUE(error) << c.name;
        EXPECT_NE(error->find(c.reason), std::string::npos) << c.name << ": " << *error;
    }
}

TEST(SoapScan, RefusesNestingBeyondItsDepth) {
    std::string text = "<e:Envelope>";
    for (int i = 0; i < 80; ++i) {
        text += "<a>";
    }
    SoapScan scan;
    const auto error = ScanSoap(text, scan);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("deeper"), std::string::npos) << *error;
}

TEST(WsdMessages, GarbageIsRefusedButTheLastMatchReads) {
    OnvifIdentity camera;
    camera.address = {127, 0, 9, 1};
    camera.xaddrHost = camera.address;
    camera.endpoint = "urn:uuid:e";
    const auto junk = GarbageDatagrams(camera, "urn:uuid:p", {});
    ASSERT_EQ(junk.size(), 4U);
    SoapScan scan;
    EXPECT_TRUE(ScanSoap(junk[0], scan));  // cut short
    EXPECT_NE(ScanSoap(junk[1], scan).value_or("").find("DOCTYPE"), std::string::npos);
    ASSERT_EQ(ScanSoap(junk[2], scan), std::nullopt);  // foreign
    EXPECT_EQ(scan.action, "Unknown");
    EXPECT_EQ(junk[3].size(), kLargestUdpPayload);
    ASSERT_EQ(ScanSoap(junk[3], scan), std::nullopt);
    EXPECT_EQ(scan.action, "ProbeMatches");
}

TEST(WsdMessages, TypesMatchOnlyWhatACameraIs) {
    struct Case {
        const char* types;
        bool match;
    };
    const Case cases[] = {
        {"", true},
        {"  ", true},
        {"dn:NetworkVideoTransmitter", true},
        {"tds:Device", true},
        {"tds:Device dn:NetworkVideoTransmitter", true},
        {"Device", true},
        {"wsdp:Printer", false},
        {"tds:Device wsdp:Printer", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TypesMatch(c.types), c.match) << "'" << c.types << "'";
    }
}

}  // namespace
}  // namespace velmora::camsim
