// A certificate store and certificates with nothing of a platform behind them, installed
// through the Core's factories: a certificate takes its name from its bytes and is an
// authority's, and the store records what it was asked.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "crypto/cert.h"
#include "crypto/system_manager.h"
#include "tests/support/scoped_maker.h"

namespace Varnex::TestSupport {

class CertDouble final : public Crypto::Cert {
public:
    void Attach(ContextHandle) override {}
    void FromEncoded(const std::vector<std::uint8_t>& bytes) override {
        name.assign(bytes.begin(), bytes.end());
        certificationAuthority = true;
    }
    void Release() override {}
};

class SystemManagerDouble final : public Crypto::SystemManager {
public:
    explicit SystemManagerDouble(std::shared_ptr<std::vector<std::string>> calls)
        : calls_(std::move(calls)) {}

    std::string GostProviderParameter() override { return {}; }
    ProviderList EnumProviders() override { return {}; }
    std::set<std::string> SmartCardReaders() override { return {}; }
    Core::ErrorCode OpenStore(Crypto::StoreKind kind) override {
        calls_->push_back(std::string("OpenStore ") + Crypto::StoreKindName(kind));
        return Core::ErrorCode::Success;
    }
    Core::ErrorCode OpenContainerStore(const std::string&) override {
        return Core::ErrorCode::NoCryptoProvider;
    }
    void Close() override {}
    Crypto::Certs EnumCerts() override { return {}; }
    void AddCert(const Crypto::Cert& cert) override { calls_->push_back("AddCert " + cert.name); }

private:
    std::shared_ptr<std::vector<std::string>> calls_;
};

// Both doubles for one scope; `calls` holds what every store made meanwhile was asked.
class CryptoDoubles {
public:
    std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();

private:
    ScopedMaker<Crypto::SystemManager> system_{
        [calls = calls] { return std::make_unique<SystemManagerDouble>(calls); }};
    ScopedMaker<Crypto::Cert> cert_{[] { return std::make_unique<CertDouble>(); }};
};

}  // namespace Varnex::TestSupport
