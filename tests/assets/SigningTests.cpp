/*
 * A manifest is tied to a key pair by two texts: the SHA-256 of its bytes and an Ed25519 signature
 * over the same bytes, both in hex. The tests check hashing, signing and key parsing alone, then
 * VerifyManifest, which joins them and looks at the hash before the signature. Each signing test
 * generates its own keys, so no stored key is needed.
 */
#include <gtest/gtest.h>

#include "platform/assets/Hashing.h"
#include "platform/assets/PackageLayout.h"
#include "platform/rt/Exception.h"
#include "tests/assets/AssetTestSupport.h"

namespace vorn::assets {
namespace {

TEST(Hashing, Sha256KnownValuesAndStreamingFile) {
    EXPECT_EQ(Sha256Hex(AsBytes("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256Hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    testing::TempDir dir;
    // The size is 17 bytes past a multiple of 1024, so a reader working in blocks of that size
    // meets a part-filled last one.
    const Bytes big = testing::RandomBytes(200 * 1024 + 17);
    testing::WriteFile(dir / "big", big);
    EXPECT_EQ(Sha256FileHex(dir / "big"), Sha256Hex(big));
    Sha256 pieces;
    // SHA-256 works on 64-byte blocks and 1000 = 15 * 64 + 40, so 40 bytes must carry over to the
    // next Update.
    pieces.Update({big.data(), 1000});
    pieces.Update({big.data() + 1000, big.size() - 1000});
    EXPECT_EQ(pieces.FinalHex(), Sha256Hex(big));
    EXPECT_THROW(Sha256FileHex(dir / "none"), IOException);
}

TEST(Signing, SignatureHoldsOnlyForTheSameBytesAndKey) {
    const auto pair = GenerateEd25519KeyPair();
    const auto other = GenerateEd25519KeyPair();
    const std::string message = "{\"format\":1}";
    const auto signature = Ed25519Sign(pair.privateKey, AsBytes(message));
    EXPECT_TRUE(Ed25519Verify(pair.publicKey, AsBytes(message), signature));
    EXPECT_FALSE(Ed25519Verify(pair.publicKey, AsBytes("{\"format\":2}"), signature));
    EXPECT_FALSE(Ed25519Verify(other.publicKey, AsBytes(message), signature));
    auto flipped = signature;
    // A single changed bit is enough to spoil the signature.
    flipped[10] ^= 1;
    EXPECT_FALSE(Ed25519Verify(pair.publicKey, AsBytes(message), flipped));
    // An Ed25519 signature has 64 bytes; a span of 63 gives false, not an exception.
    EXPECT_FALSE(Ed25519Verify(pair.publicKey, AsBytes(message), std::span(signature).first(63)));
}

TEST(Signing, KeysReadFromPemAndHex) {
    const auto pair = GenerateEd25519KeyPair();
    EXPECT_EQ(ParsePrivateKey(PrivateKeyToPem(pair.privateKey)), pair.privateKey);
    EXPECT_EQ(ParsePublicKey(PublicKeyToPem(pair.publicKey)), pair.publicKey);
    // A newline at the end, as a text file would have, is accepted.
    EXPECT_EQ(ParsePublicKey(ToHex(pair.publicKey) + "\n"), pair.publicKey);
    EXPECT_EQ(ParsePrivateKey(ToHex(pair.privateKey)), pair.privateKey);
    EXPECT_EQ(Ed25519PublicFromPrivate(pair.privateKey), pair.publicKey);
    // Proper hex, but two bytes where a key has 32.
    EXPECT_THROW(ParsePublicKey("abcd"), FormatException);
    EXPECT_THROW(ParsePublicKey(PrivateKeyToPem(pair.privateKey)), FormatException);  // private where public expected
    // The PEM frame is right, but its body is far too short for a key.
    EXPECT_THROW(ParsePublicKey("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"), FormatException);
}

TEST(Signing, VerifyManifestRefusesTamperingAndWrongKeys) {
    const auto pair = GenerateEd25519KeyPair();
    Manifest m;
    m.package = "DefaultPackage";
    m.version = "1.0";
    m.Reindex();
    const std::string text = m.ToJson();
    const std::string hash = Sha256Hex(AsBytes(text)) + "\n";
    const std::string sig = ToHex(Ed25519Sign(pair.privateKey, AsBytes(text))) + "\n";
    EXPECT_EQ(VerifyManifest(AsBytes(text), hash, sig, pair.publicKey).version, "1.0");

    std::string tampered = text;
    // Three characters replace three, so the text keeps its length and JSON shape, and only the
    // hash or the signature can give the change away.
    tampered.replace(tampered.find("1.0"), 3, "6.6");
    // Only FormatException is caught; another type leaves the lambda and fails the test.
    auto expectError = [&](std::string_view bytes, const std::string& h, const std::string& s,
                           const std::array<std::uint8_t, 32>& key, const std::string& message) {
        try {
            VerifyManifest(AsBytes(bytes), h, s, key);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const FormatException& e) {
            EXPECT_EQ(e.Message(), message);
        }
    };
    expectError(tampered, hash, sig, pair.publicKey, "manifest hash mismatch");
    // An attacker who also rewrites the hash file still lacks the signature.
    expectError(tampered, Sha256Hex(AsBytes(tampered)), sig, pair.publicKey, "manifest signature is not valid");
    // Text, hash and signature agree here; only the public key belongs to another pair.
    expectError(text, hash, sig, GenerateEd25519KeyPair().publicKey, "manifest signature is not valid");
    // 64 signature bytes make 128 hex characters.
    expectError(text, hash, "zz", pair.publicKey, "signature: expected 128 hex characters");
}

}  // namespace
}  // namespace vorn::assets
