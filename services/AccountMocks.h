/*
 * Offers login, leaderboard and score interfaces together with implementations that need no
 * server. The login and leaderboard classes answer through the callback before the call returns,
 * and submitted leaderboard scores last only as long as the object. ScoreModule keeps the best
 * scores in an IDataService and passes each improvement on to the leaderboard it was given.
 */
#pragma once
// Login, leaderboard and score services. The game calls none of them; the facade binds them
// and hands them out.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "framework/DataService.h"

namespace Tarn {

class ILoginService {
public:
    virtual ~ILoginService() = default;
    virtual void Login(std::function<void(bool)> cb) = 0;
    virtual void IsHaveServerName(std::function<void(bool)> cb) = 0;
    virtual std::string GetUserId() = 0;
    virtual bool IsLoggedIn() = 0;
    virtual std::string GetUserName() = 0;
    virtual void SubmitName(const std::string& name, std::function<void(bool)> cb) = 0;
    virtual void SubmitCountry(const std::string& country) = 0;
    virtual bool IsSubmitCountry() = 0;
    virtual std::string GetCountry() = 0;
    virtual void LogOut() = 0;
};

// Reports a logged-in user at all times: LogOut changes nothing, and submitted names and countries
// are accepted but not kept. A null callback is allowed throughout.
class LoginMock : public ILoginService {
public:
    void Login(std::function<void(bool)> cb) override {
        if (cb) cb(true);
    }
    void IsHaveServerName(std::function<void(bool)> cb) override {
        if (cb) cb(false);
    }
    std::string GetUserId() override { return "Cheater"; }
    bool IsLoggedIn() override { return true; }
    std::string GetUserName() override { return "Cheater"; }
    void SubmitName(const std::string&, std::function<void(bool)> cb) override {
        if (cb) cb(true);
    }
    void SubmitCountry(const std::string&) override {}
    bool IsSubmitCountry() override { return true; }
    std::string GetCountry() override { return ""; }
    void LogOut() override {}
};

class ILeaderBoardService {
public:
    virtual ~ILeaderBoardService() = default;
    virtual void ConnectService(std::function<void(bool)> cb) = 0;
    virtual void SubmitScore(const std::string& boardId, long long score, std::function<void(bool)> cb) = 0;
    virtual long long GetScore(const std::string& boardId, long long defaultValue) = 0;
    virtual void RequestScore(const std::string& boardId, std::function<void(long long)> cb) = 0;
    virtual void ShowLeaderBoard(const std::string& boardId) = 0;
    virtual std::string GetLastResult() = 0;
};

class LeaderBoardMock : public ILeaderBoardService {
public:
    void ConnectService(std::function<void(bool)> cb) override {
        if (cb) cb(true);
    }
    void SubmitScore(const std::string& boardId, long long score, std::function<void(bool)> cb) override {
        // The last score replaces the earlier one even if it is worse: 90 followed by 40 leaves
        // 40. Picking the best is left to ScoreModule.
        Scores()[boardId] = score;
        if (cb) cb(true);
    }
    long long GetScore(const std::string& boardId, long long defaultValue) override {
        auto it = Scores().find(boardId);
        return it == Scores().end() ? defaultValue : it->second;
    }
    void RequestScore(const std::string& boardId, std::function<void(long long)> cb) override {
        // A board without a score reports 0, so the receiver cannot tell it from a real score of
        // 0.
        if (cb) cb(GetScore(boardId, 0));
    }
    void ShowLeaderBoard(const std::string&) override {}
    std::string GetLastResult() override { return ""; }

private:
    // Creates the map on first use, so even a read through GetScore allocates it, and callers get
    // a valid reference.
    std::map<std::string, long long>& Scores() {
        if (!m_Scores) m_Scores = std::make_unique<std::map<std::string, long long>>();
        return *m_Scores;
    }
    std::unique_ptr<std::map<std::string, long long>> m_Scores;
};

class IScoreService {
public:
    virtual ~IScoreService() = default;
    virtual long long GetBestHighScore(const std::string& boardId) = 0;
    virtual long long GetBestLowScore(const std::string& boardId) = 0;
    virtual bool SubmitHighScore(const std::string& boardId, long long score) = 0;
    virtual bool SubmitLowScore(const std::string& boardId, long long score) = 0;
};

// Best scores kept in the secure store ("Score.High." / "Score.Low." + board id) and sent to the
// leaderboard when they improve.
class ScoreModule : public IScoreService {
public:
    // Both pointers are borrowed and must outlive the module. The store is required, while a null
    // board just turns forwarding off.
    ScoreModule(IDataService* data, ILeaderBoardService* board) : m_Data(data), m_Board(board) {}
    long long GetBestHighScore(const std::string& id) override { return m_Data->GetInt("Score.High." + id, 0); }
    long long GetBestLowScore(const std::string& id) override { return m_Data->GetInt("Score.Low." + id, 0); }
    bool SubmitHighScore(const std::string& id, long long score) override {
        // The key test lets the first score in whatever its sign: a first score of -5 is stored
        // although the best reads as 0 until then. An equal score is no improvement and returns
        // false.
        if (m_Data->HasKey("Score.High." + id) && score <= GetBestHighScore(id)) return false;
        m_Data->SetInt("Score.High." + id, static_cast<int>(score));
        if (m_Board) m_Board->SubmitScore(id, score, nullptr);
        return true;
    }
    bool SubmitLowScore(const std::string& id, long long score) override {
        // Without the key test a positive first score could not get in, as 90 is not below the 0
        // read for an empty board. After 90, a score of 80 is stored and a second 80 is refused.
        if (m_Data->HasKey("Score.Low." + id) && score >= GetBestLowScore(id)) return false;
        m_Data->SetInt("Score.Low." + id, static_cast<int>(score));
        if (m_Board) m_Board->SubmitScore(id, score, nullptr);
        return true;
    }

private:
    IDataService* m_Data;
    ILeaderBoardService* m_Board;
};

}  // namespace Tarn
