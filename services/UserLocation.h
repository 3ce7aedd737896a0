#pragma once
// The player's country from an IP-geolocation service, and its region from a built-in table.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/Http.h"
#include "engine/platform/Json.h"

namespace Tarn {

class IJsonService;

struct CountryInfoIP {
    std::string ipAddress, countryCode, countryName, region;
};

class IUserLocation {
public:
    virtual ~IUserLocation() = default;
    virtual void RequestInfo(std::function<void(bool)> callback) = 0;
    virtual std::string GetAddressInfo() = 0;
    virtual std::string GetCountryName() = 0;
    virtual std::string GetCountryCode() = 0;
    virtual std::string GetRegion() = 0;
    virtual bool IsRegionGDPR() = 0;
    virtual bool IsHasInfo() = 0;
};

class UserLocationIP : public IUserLocation {
public:
    static const char* const COUNTRY_REGION_DB;  // single-quoted JSON, regions in table order

    UserLocationIP(IJsonService* json, std::string url, double timeoutSeconds = 10.0);
    ~UserLocationIP() override;
    void RequestInfo(std::function<void(bool)> callback) override;
    std::string GetAddressInfo() override { return m_Info.ipAddress; }
    std::string GetCountryName() override { return m_Info.countryName; }
    std::string GetCountryCode() override { return m_Info.countryCode; }
    std::string GetRegion() override;
    bool IsRegionGDPR() override;
    bool IsHasInfo() override { return m_IsHasInfo; }

    // Region of a country code ("" when none): the first region of the table that lists it.
    std::string RegionOf(const std::string& countryCode) const;
    // Takes a service answer; false when it is not a JSON object.
    bool Accept(const engine::Json& tree);
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>& regions() const {
        return m_RegionDB;
    }

private:
    IJsonService* m_Jsoner;
    std::string m_Url;
    double m_Timeout;
    CountryInfoIP m_Info;
    bool m_IsHasInfo = false;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> m_RegionDB;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
    std::unique_ptr<engine::HttpClient> m_Http;
};

}  // namespace Tarn
