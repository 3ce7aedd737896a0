/*
 * Measures how closely the order of levels in the game's lists follows their difficulty. Curve
 * reads the configuration, gathers the selectable lists, analyses each distinct level once on a
 * pool of threads, and after joining them ranks each list from the shared results. The map of
 * results gets all its entries before the threads start, and each thread writes only to the
 * entries it has claimed, which is why no lock is needed. Errors are kept in the entries and
 * printed after the join.
 */
#include "tools/tarn-level/Curve.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <thread>

#include "level/AssetLoader.h"
#include "level/source/LevelAnalysis.h"
#include "level/source/LevelSource.h"

namespace TarnLevelTool {

namespace fs = std::filesystem;

namespace {

// Gives each value its rank from 1, in the order of the input; equal values share the mean of the
// ranks they cover. Infinities compare equal and so tie like other values, but a NaN would break
// the ordering that the sort relies on.
std::vector<double> Ranks(const std::vector<double>& v) {
    std::vector<size_t> order(v.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return v[a] < v[b]; });
    std::vector<double> rank(v.size());
    for (size_t i = 0; i < order.size();) {
        size_t j = i;
        while (j + 1 < order.size() && v[order[j + 1]] == v[order[i]]) ++j;
        // i and j are the zero-based ends of a run of equal values. For {5, 2, 5} the 2 gets rank
        // 1, and the fives, at 1 and 2, get (1 + 2) / 2 + 1 = 2.5 each.
        const double mean = (static_cast<double>(i) + static_cast<double>(j)) / 2 + 1;
        for (size_t k = i; k <= j; ++k) rank[order[k]] = mean;
        i = j + 1;
    }
    return rank;
}

// `names` keeps unnamed entries as empty strings, so that an index into it is still the position
// in the list.
struct List {
    std::string label;
    std::vector<int> levelVer;  // the levelVer values that select it
    std::vector<std::string> names;
    bool absent = false;  // the element has no list
};

// The lists the game can select: the default one (levelVer 1 and 2), then listLevelVer from its
// third element on (levelVer n reads element n; the first two are never read).
std::vector<List> Selectable(const Tarn::GameConfig& config) {
    auto namesOf = [](const Tarn::ListLevelDataConfig& l) {
        std::vector<std::string> names;
        for (const auto& ref : l.dataLevels) names.push_back(ref.name.value_or(""));
        return names;
    };
    std::vector<List> lists;
    List def{"default", {1, 2}, {}, !config.listDataLevels};
    if (config.listDataLevels) def.names = namesOf(*config.listDataLevels);
    lists.push_back(def);
    // Index 2 is the third element and gives levelVer 3. An element without a list is still added,
    // marked absent, so that it shows up in the report.
    for (size_t i = 2; i < config.listLevelVer.size(); ++i) {
        const int ver = static_cast<int>(i) + 1;
        List l{"levelVer " + std::to_string(ver), {ver}, {}, !config.listLevelVer[i].listData};
        if (config.listLevelVer[i].listData) l.names = namesOf(*config.listLevelVer[i].listData);
        lists.push_back(l);
    }
    return lists;
}

// An empty `error` marks a measured level. pSafe cannot serve for that, since 0 is also a valid
// result.
struct Measured {
    std::string file;
    std::string error;
    double pSafe = 0;
};

// A level by name: its source beside the data wins, so a level can be measured before it is built.
std::string FindLevel(const std::vector<fs::path>& dirs, const std::string& name) {
    std::error_code ec;
    // The extension is the outer loop, so a source in a later folder wins over data in an earlier
    // one: with a/x.json and b/x.tarn, the result is b/x.tarn.
    for (const char* ext : {".tarn", ".json"})
        for (const fs::path& d : dirs)
            if (fs::is_regular_file(d / (name + ext), ec)) return (d / (name + ext)).string();
    return {};
}

std::string Number(double v) {
    std::ostringstream o;
    o << std::fixed << std::setprecision(3) << v + 0.0;  // no "-0.000"
    return o.str();
}

}  // namespace

// The correlation of the two rank lists. For hardness {1, 3, 2} the ranks are 1 2 3 and 1 3 2, the
// mean is 2, sxy is 1 and both sxx and syy are 2, giving 0.5. Infinite hardness does no harm,
// because only ranks enter the sums.
std::optional<double> Spearman(const std::vector<double>& hardness) {
    const size_t n = hardness.size();
    if (n < 2) return std::nullopt;
    std::vector<double> pos(n);
    for (size_t i = 0; i < n; ++i) pos[i] = static_cast<double>(i + 1);
    const std::vector<double> x = Ranks(pos), y = Ranks(hardness);
    // Holds for both lists: tied values share their mean rank, which leaves the sum of ranks
    // unchanged.
    const double mean = (static_cast<double>(n) + 1) / 2;
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < n; ++i) {
        sxy += (x[i] - mean) * (y[i] - mean);
        sxx += (x[i] - mean) * (x[i] - mean);
        syy += (y[i] - mean) * (y[i] - mean);
    }
    // All values tied: there is no order to compare, and the division would be by zero.
    if (syy == 0) return std::nullopt;
    return sxy / std::sqrt(sxx * syy);
}

// The options write into `args` when the command line is parsed, so it must outlive the parsing.
CLI::App* AddCurveCommand(CLI::App& app, CurveArgs& args, const std::string& footer) {
    CLI::App* c = app.add_subcommand("curve", "Rank correlation of position and difficulty along each level list")
                      ->group("Commands");
    c->footer(
        "For the default list (levelVer 1 and 2) and each listLevelVer element from the third on "
        "(levelVer 3, 4, ...): Spearman's rank correlation between an entry's position and "
        "-log10 pSafe20 (see assets/levels/FORMAT.md); a level whose pSafe20 is 0 ranks hardest. "
        "Exit 4 when a list falls below --min.\n\n" +
        footer);
    c->add_option("--config", args.config, "Game configuration (default: the game's config/GameConfig.json)")
        ->type_name("FILE");
    c->add_option("--levels", args.levels, "Folder of level sources (.tarn) or data (.json); repeatable "
                                            "(default: the game's levels folders)")
        ->type_name("DIR")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    c->add_flag("--json", args.asJson, "One JSON object per list, one a line, with every entry");
    c->add_flag("--each", args.each, "Also every entry with its pSafe20");
    c->add_option("--min", args.min, "Exit 4 when a list's correlation is below R or not defined")
        ->type_name("R")
        ->check(CLI::Range(-1.0, 1.0));
    return c;
}

// Returns 1 when the configuration is not found or output fails, 2 when the configuration does not
// fit or a level cannot be measured, 4 when a list misses --min, otherwise 0.
int Curve(const CurveArgs& args) {
    std::vector<fs::path> roots = Tarn::AssetLoader::DefaultRoots();
    Tarn::GameConfig config;
    fs::path configFile;
    if (!args.config.empty()) {
        configFile = args.config;
    } else {
        std::error_code ec;
        for (const fs::path& r : roots)
            if (fs::is_regular_file(r / "config" / "GameConfig.json", ec)) {
                configFile = r / "config" / "GameConfig.json";
                break;
            }
        if (configFile.empty()) {
            std::cerr << "tarn-level: curve: no config/GameConfig.json under " << roots.front().string()
                      << " (give --config or set TARN_ASSETS_DIR)\n";
            return 1;
        }
    }
    auto json = Tarn::AssetLoader::ReadJsonFile(configFile);  // logs why not
    if (!json || !Tarn::AssetLoader::ReadInto(*json, config, configFile.string())) {
        std::cerr << "tarn-level: curve: cannot read the game configuration " << configFile.string() << "\n";
        return json ? 2 : 1;
    }
    std::vector<fs::path> dirs;
    for (const std::string& d : args.levels) dirs.emplace_back(d);
    // Folders given with --levels replace the default ones; they are not added to them.
    if (dirs.empty())
        for (const fs::path& r : roots) dirs.push_back(r / "levels");

    const std::vector<List> lists = Selectable(config);
    std::map<std::string, Measured> levels;
    // Indexing creates the blank entry, and a level named in several lists gets just one. Later
    // lookups by a non-empty name therefore always find an entry.
    for (const List& l : lists)
        for (const std::string& n : l.names)
            if (!n.empty()) levels[n];
    // Gives the workers an index to claim by; pointers to map entries stay valid as long as the
    // entries exist.
    std::vector<std::pair<const std::string, Measured>*> work;
    for (auto& e : levels) work.push_back(&e);
    std::atomic<size_t> next{0};
    auto worker = [&] {
        // The atomic increment hands each index to exactly one thread, and a thread ends once the
        // indexes run out.
        for (size_t i; (i = next++) < work.size();) {
            auto& [name, m] = *work[i];
            m.file = FindLevel(dirs, name);
            if (m.file.empty()) {
                m.error = "no level " + name + " (.tarn or .json)";
                continue;
            }
            try {
                const Tarn::LevelSource::Analysis a =
                    Tarn::LevelSource::Analyze(Tarn::LevelSource::LoadLevel(m.file, false));
                if (a.complete) m.pSafe = a.pSafe;
                else m.error = m.file + ": cannot analyze: " + a.why;
            } catch (const Tarn::LevelSource::SourceError& e) {
                m.error = e.what();
            }
        }
    };
    std::vector<std::thread> pool;
    // hardware_concurrency may return 0, hence at least one thread; more threads than levels would
    // be idle. 16 cores and 5 levels give 5 threads. The inner max keeps the upper bound from
    // falling below the lower one when there are no levels.
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, std::max<size_t>(work.size(), 1));
    for (size_t t = 0; t < threads; ++t) pool.emplace_back(worker);
    for (auto& t : pool) t.join();

    int status = 0;
    for (const auto& [name, m] : levels)
        if (!m.error.empty()) {
            std::cerr << m.error << "\n";
            status = 2;
        }
    bool below = false;
    for (const List& l : lists) {
        std::vector<double> hardness;
        // One unnamed or failed entry leaves the whole list without a correlation, since dropping
        // it would shift the positions of those after it.
        bool whole = !l.absent;
        for (const std::string& n : l.names) {
            if (n.empty() || !levels[n].error.empty()) {
                whole = false;
                continue;
            }
            const double p = levels[n].pSafe;
            // A smaller chance means a harder level: 0.001 gives 3, 0.1 gives 1. Zero has no
            // logarithm, so infinity puts it last, tied with other zeros.
            hardness.push_back(p > 0 ? -std::log10(p) : std::numeric_limits<double>::infinity());
        }
        // NaN: not defined (a level missing, or fewer than two, or all alike).
        const double rho = whole ? Spearman(hardness).value_or(std::nan("")) : std::nan("");
        const bool defined = !std::isnan(rho);
        // With --min given, a list without a defined correlation counts as below it, and so does
        // an absent one.
        if (args.min && (!defined || rho < *args.min)) below = true;
        if (args.asJson) {
            Tarn::Json j;
            j["list"] = l.label;
            j["levelVer"] = l.levelVer;
            j["levels"] = l.names.size();
            // JSON has no NaN, so an undefined correlation is written as null.
            j["spearman"] = defined ? Tarn::Json(rho) : Tarn::Json(nullptr);
            if (l.absent) j["absent"] = true;
            Tarn::Json entries = Tarn::Json::array();
            for (const std::string& n : l.names) {
                Tarn::Json e;
                e["name"] = n.empty() ? Tarn::Json(nullptr) : Tarn::Json(n);
                e["pSafe20"] = n.empty() || !levels[n].error.empty() ? Tarn::Json(nullptr) : Tarn::Json(levels[n].pSafe);
                entries.push_back(e);
            }
            j["entries"] = entries;
            std::cout << j.dump() << "\n";
            continue;
        }
        std::cout << l.label << ": ";
        if (l.absent) std::cout << "no list\n";
        else
            std::cout << l.names.size() << " levels, Spearman " << (defined ? Number(rho) : std::string("-"))
                      << (whole ? "" : " (entries missing)") << "\n";
        if (args.each)
            for (size_t i = 0; i < l.names.size(); ++i) {
                const std::string& n = l.names[i];
                std::cout << "  " << std::setw(3) << i + 1 << " " << (n.empty() ? "(empty)" : n);
                if (!n.empty() && levels[n].error.empty()) {
                    // Subtracting from 0.0 rather than negating keeps a pSafe of 1 from printing
                    // as "-0.000000".
                    const double p = levels[n].pSafe;
                    std::cout << "  pSafe20 " << std::setprecision(4) << p << "  -log10 "
                              << (p > 0 ? std::to_string(0.0 - std::log10(p)) : std::string("inf"));
                }
                std::cout << "\n";
            }
    }
    // Lost output outranks the other results, and a level that could not be measured outranks a
    // list below --min.
    if (!std::cout.flush()) return 1;
    if (status) return status;
    return below ? 4 : 0;
}

}  // namespace TarnLevelTool
