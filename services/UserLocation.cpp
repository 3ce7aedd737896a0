/*
 * Asks a web service where the player is and answers region questions from a table compiled into
 * the program. The constructor unpacks that table into m_RegionDB, and RequestInfo fetches the
 * service's answer and hands its parsed JSON to Accept, which replaces m_Info. GetRegion and
 * IsRegionGDPR search the table with the country code held there, so RequestInfo has to succeed
 * first: until then GetRegion gives an empty string. The shared flag m_Alive links the object to
 * its pending request, so that an answer arriving after destruction is dropped.
 */
#include "services/UserLocation.h"

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "framework/DataService.h"
#include "services/ServicesConfig.h"

namespace Tarn {

// A code may stand under several regions: 'ch' is in both 'gdpr' and 'europe'. RegionOf returns
// the first match, so 'gdpr' has to come before 'europe' in m_RegionDB for IsRegionGDPR to
// recognise such a country. Keep the codes in lower case, because a lookup lowers only the code it
// is given.
const char* const UserLocationIP::COUNTRY_REGION_DB =
    "{"
    "'gdpr':{'ch':'switzerland', 'ee':'estonia', 'cz':'czech republic', 'at':'austria', 'ie':'ireland', 'gr':'greece', 'nl':'netherlands', 'pt':'portugal', 'lv':'latvia', 'lt':'lithuania', 'lu':'luxembourg', 'es':'spain', 'it':'italy', 'ro':'romania', 'pl':'poland', 'be':'belgium', 'fr':'france', 'bg':'bulgaria', 'dk':'denmark', 'hr':'croatia', 'de':'germany', 'hu':'hungary', 'fi':'finland', 'cy':'cyprus', 'sk':'slovakia', 'mt':'malta', 'si':'slovenia', 'se':'sweden', 'gb':'united kingdom'},"
    "'europe':{'va':'vatican city', 'ch':'switzerland', 'ad':'andorra', 'ee':'estonia', 'is':'iceland', 'am':'armenia', 'al':'albania', 'cz':'czech republic', 'ge':'georgia', 'at':'austria', 'ie':'ireland', 'gi':'gibraltar', 'gr':'greece', 'nl':'netherlands', 'pt':'portugal', 'no':'norway', 'lv':'latvia', 'lt':'lithuania', 'lu':'luxembourg', 'es':'spain', 'it':'italy', 'ro':'romania', 'pl':'poland', 'be':'belgium', 'fr':'france', 'bg':'bulgaria', 'dk':'denmark', 'hr':'croatia', 'de':'germany', 'hu':'hungary', 'ba':'bosnia/herzegovina', 'fi':'finland', 'by':'belarus', 'fo':'faeroe islands', 'mc':'monaco', 'cy':'cyprus', 'mk':'macedonia', 'sk':'slovakia', 'mt':'malta', 'si':'slovenia', 'sm':'san marino', 'se':'sweden', 'gb':'united kingdom'},"
    "'oceania':{'ck':'cook islands', 'pw':'palau', 'tv':'tuvalu', 'na':'nauru', 'ki':'kiribati', 'mh':'marshall islands', 'nu':'niue', 'to':'tonga', 'nz':'new zealand', 'au':'australia', 'vu':'vanuatu', 'sb':'solomon islands', 'ws':'samoa', 'fj':'fiji', 'fm':'micronesia'},"
    "'africa':{'gw':'guinea-bissau', 'zm':'zambia', 'ci':'ivory coast', 'eh':'western sahara', 'gq':'equatorial guinea', 'eg':'egypt', 'cg':'congo', 'cf':'central african republic', 'ao':'angola', 'ga':'gabon', 'et':'ethiopia', 'gn':'guinea', 'gm':'gambia', 'zw':'zimbabwe', 'cv':'cape verde', 'gh':'ghana', 'rw':'rwanda', 'tz':'tanzania', 'cm':'cameroon', 'na':'namibia', 'ne':'niger', 'ng':'nigeria', 'tn':'tunisia', 'lr':'liberia', 'ls':'lesotho', 'tg':'togo', 'td':'chad', 'er':'eritrea', 'ly':'libya', 'bf':'burkina faso', 'dj':'djibouti', 'sl':'sierra leone', 'bi':'burundi', 'bj':'benin', 'za':'south africa', 'bw':'botswana', 'dz':'algeria', 'sz':'swaziland', 'mg':'madagascar', 'ma':'morocco', 'ke':'kenya', 'ml':'mali', 'km':'comoros', 'st':'sao tome and principe', 'mu':'mauritius', 'mw':'malawi', 'so':'somalia', 'sn':'senegal', 'mr':'mauritania', 'sc':'seychelles', 'ug':'uganda', 'sd':'sudan', 'mz':'mozambique'},"
    "'asia':{'mn':'mongolia', 'cn':'china', 'af':'afghanistan', 'am':'armenia', 'vn':'vietnam', 'ge':'georgia', 'in':'india', 'az':'azerbaijan', 'id':'indonesia', 'ru':'russia', 'la':'laos', 'tw':'taiwan', 'tr':'turkey', 'lk':'sri lanka', 'tm':'turkmenistan', 'tj':'tajikistan', 'pg':'papua new guinea', 'th':'thailand', 'np':'nepal', 'pk':'pakistan', 'ph':'philippines', 'bd':'bangladesh', 'ua':'ukraine', 'bn':'brunei', 'jp':'japan', 'bt':'bhutan', 'hk':'hong kong', 'kg':'kyrgyzstan', 'uz':'uzbekistan', 'mm':'burma (myanmar)', 'sg':'singapore', 'mo':'macau', 'kh':'cambodia', 'kr':'korea', 'mv':'maldives', 'kz':'kazakhstan', 'my':'malaysia'},"
    "'north america':{'gt':'guatemala', 'ag':'antigua and barbuda', 'vg':'british virgin islands (uk)', 'ai':'anguilla (uk)', 'vi':'virgin island', 'ca':'canada', 'gd':'grenada', 'aw':'aruba (netherlands)', 'cr':'costa rica', 'cu':'cuba', 'pr':'puerto rico (us)', 'ni':'nicaragua', 'tt':'trinidad and tobago', 'gp':'guadeloupe (france)', 'pa':'panama', 'do':'dominican republic', 'dm':'dominica', 'bb':'barbados', 'ht':'haiti', 'jm':'jamaica', 'hn':'honduras', 'bs':'bahamas, the', 'bz':'belize', 'sx':'saint kitts and nevis', 'sv':'el salvador', 'us':'united states', 'mq':'martinique (france)', 'ms':'monsterrat (uk)', 'ky':'cayman islands (uk)', 'mx':'mexico'},"
    "'south america':{'gd':'south georgia', 'py':'paraguay', 'co':'colombia', 've':'venezuela', 'cl':'chile', 'sr':'suriname', 'bo':'bolivia', 'ec':'ecuador', 'gf':'french guiana', 'ar':'argentina', 'gy':'guyana', 'br':'brazil', 'pe':'peru', 'uy':'uruguay', 'fk':'falkland islands'},"
    "'middle east':{'om':'oman', 'lb':'lebanon', 'iq':'iraq', 'ye':'yemen', 'ir':'iran', 'bh':'bahrain', 'sy':'syria', 'qa':'qatar', 'jo':'jordan', 'kw':'kuwait', 'il':'israel', 'ae':'united arab emirates', 'sa':'saudi arabia'}"
    "}";

namespace {
// Single-quoted JSON as the table is written; no entry holds a quote of its own.
std::string DoubleQuoted(std::string text) {
    for (char& c : text)
        if (c == '\'') c = '"';
    return text;
}
std::string Lower(std::string s) {
    // The cast to unsigned char is needed because std::tolower has undefined behaviour for
    // negative values other than EOF, which a plain char above 127 can be.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

UserLocationIP::UserLocationIP(IJsonService* json, std::string url, double timeoutSeconds)
    : m_Jsoner(json), m_Url(std::move(url)), m_Timeout(timeoutSeconds), m_Http(std::make_unique<engine::HttpClient>()) {
    // The last argument turns parse exceptions off, so a malformed table comes back as a discarded
    // value and is caught by the test below.
    auto tree = engine::Json::parse(DoubleQuoted(COUNTRY_REGION_DB), nullptr, false);
    if (tree.is_discarded() || !tree.is_object()) {
        engine::Log::Error("Region table unreadable");
        // Leaves m_RegionDB empty; the object stays usable, but RegionOf then answers "" for every
        // code.
        return;
    }
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        std::vector<std::pair<std::string, std::string>> entries;
        // Reads each value as a string, so a new table entry must map a code to a name and not to
        // a nested object or a number.
        for (auto e = it.value().begin(); e != it.value().end(); ++e) entries.emplace_back(e.key(), e.value().get<std::string>());
        m_RegionDB.emplace_back(it.key(), std::move(entries));
    }
}

// The flag has to be cleared by hand: m_Http is declared after m_Alive and so is destroyed before
// it, which means a callback run during that teardown could still lock the weak pointer. The false
// value tells it to stop.
UserLocationIP::~UserLocationIP() { *m_Alive = false; }

// Linear search through the regions and their entries. "CH" is lowered to "ch" and matches the
// first region that lists it; an empty or unlisted code gives "".
std::string UserLocationIP::RegionOf(const std::string& countryCode) const {
    if (countryCode.empty()) return {};
    const std::string code = Lower(countryCode);
    for (const auto& [region, entries] : m_RegionDB)
        for (const auto& [c, name] : entries)
            if (c == code) return region;
    return {};
}

// Derived from the country code alone; the region text sent by the service is stored in m_Info but
// not used here.
std::string UserLocationIP::GetRegion() { return RegionOf(m_Info.countryCode); }

// In the editor this is true without any lookup, so the GDPR path can be exercised from any
// country.
bool UserLocationIP::IsRegionGDPR() { return engine::Application::isEditor() || GetRegion() == "gdpr"; }

bool UserLocationIP::Accept(const engine::Json& tree) {
    if (!tree.is_object()) return false;
    // Filled from scratch, so a field missing from this answer ends up empty instead of keeping
    // the value of an earlier one.
    CountryInfoIP info;
    auto text = [&](const char* name, std::string& out) {
        // A field that is absent or not a string is skipped, which avoids the exception a wrongly
        // typed get would throw.
        if (tree.contains(name) && tree[name].is_string()) out = tree[name].get<std::string>();
    };
    text("ipAddress", info.ipAddress);
    text("countryCode", info.countryCode);
    text("countryName", info.countryName);
    text("region", info.region);
    m_Info = info;
    // Set for any JSON object, even one with none of the four fields, so IsHasInfo does not
    // promise a non-empty country code.
    m_IsHasInfo = true;
    return true;
}

// The callback's bool tells whether an answer was accepted. With no address it runs before this
// method returns, so callers must be ready for an immediate call.
void UserLocationIP::RequestInfo(std::function<void(bool)> callback) {
    if (m_Url.empty()) {
        engine::Log::Info("Error get location info: no address set");
        if (callback) callback(false);
        return;
    }
    engine::HttpOptions options;
    options.timeoutSeconds = m_Timeout;
    // Connecting may take at most 5 seconds of the whole allowance: the default of 10 gives 5,
    // while a timeout of 3 gives 3.
    options.connectTimeoutSeconds = std::min(m_Timeout, 5.0);
    options.maxBodyBytes = ServicesSettings::Current().GetAnswerCap("httpMaxAnswerBytes");
    options.parseJson = true;  // read on the request's thread, not in a frame
    // A weak pointer lets the request outlive this object without keeping the flag alive.
    std::weak_ptr<bool> alive = m_Alive;
    m_Http->Get(
        m_Url,
        [this, alive, callback](const engine::HttpResponse& r) {
            auto a = alive.lock();
            // Has to come before any use of a member, since this may already be gone. The caller's
            // callback is not run in that case either.
            if (!a || !*a) return;
            bool ok = false;
            if (!r.ok) {
                engine::Log::Info("Error get location info: " + r.error);
            } else {
                engine::Log::Info(r.body);
                // The null test guards the dereference for a response that carries no parsed JSON.
                // Accept runs before the callback, so the callback can already read the new
                // country and region.
                ok = r.json && Accept(*r.json);
            }
            if (callback) callback(ok);
        },
        options);
}

}  // namespace Tarn
