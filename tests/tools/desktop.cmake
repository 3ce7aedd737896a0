# Desktop front end: unit tests of the UI drawing, the SDL input and the ImGui glue, and runs of
# the built game to a screenshot, headless and (under Xvfb) in a real GL window.
set(desktop_dir ${CMAKE_CURRENT_SOURCE_DIR}/desktop)
file(GLOB desktop_test_srcs CONFIGURE_DEPENDS ${desktop_dir}/*.cpp)
if(TARGET tarn_desktop AND desktop_test_srcs)
  add_executable(desktop_tests ${desktop_test_srcs})
  target_link_libraries(desktop_tests PRIVATE tarn_desktop tarn_app tarn_test_platform GTest::gtest GTest::gtest_main tarn_warnings)
  if(TARN_SANITIZE)
    # The picture tests draw through Mesa (EGL), which leaks a little on exit.
    gtest_discover_tests(desktop_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  else()
    gtest_discover_tests(desktop_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  endif()

  add_executable(desktop_png_check ${desktop_dir}/png_check/main.cpp)
  target_link_libraries(desktop_png_check PRIVATE tarn_engine_platform tarn_warnings)
  add_executable(desktop_look_check ${desktop_dir}/look_check/main.cpp)
  target_link_libraries(desktop_look_check PRIVATE tarn_engine_platform tarn_warnings)

  set(shots ${CMAKE_CURRENT_BINARY_DIR}/desktop_shots)
  file(MAKE_DIRECTORY ${shots})
  add_test(NAME tarn.screenshot.headless
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DOUT=${shots}/headless.png -DSIZE=540x960 -DXVFB=OFF -DARGS=--headless -P ${desktop_dir}/run_screenshot.cmake)
  # Skipped (77) when xvfb-run is not installed.
  add_test(NAME tarn.screenshot.window
    COMMAND sh -c "command -v xvfb-run >/dev/null 2>&1 || { echo 'xvfb-run is not installed: skipping'; exit 77; }; exec \"$0\" \"$@\""
      ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DOUT=${shots}/window.png -DSIZE=360x640 -DXVFB=ON -P ${desktop_dir}/run_screenshot.cmake)
  # Frame pacing of a real window that loses the focus, under Xvfb.
  add_test(NAME tarn.window.unfocusedFrameRate
    COMMAND sh -c "command -v xvfb-run >/dev/null 2>&1 || { echo 'xvfb-run is not installed: skipping'; exit 77; }; exec xvfb-run -a -s '-screen 0 1280x1024x24' \"$0\" --gtest_filter=WindowPacing.*"
      $<TARGET_FILE:desktop_tests>)
  set_tests_properties(tarn.window.unfocusedFrameRate PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
  # One renderer: the window's frame and the headless picture of it match.
  add_test(NAME tarn.screenshot.windowMatchesHeadless
    COMMAND sh -c "command -v xvfb-run >/dev/null 2>&1 || { echo 'xvfb-run is not installed: skipping'; exit 77; }; exec \"$0\" \"$@\""
      ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DDIR=${shots}/compare -DSIZE=360x640 -P ${desktop_dir}/run_compare.cmake)
  set_tests_properties(tarn.screenshot.headless tarn.screenshot.window tarn.screenshot.windowMatchesHeadless
    PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77)
  if(TARN_SANITIZE)
    # Mesa's GL driver is loaded and unloaded at run time and leaks a little on exit; its frames
    # have no module left for a suppression, so leak checks are off for the runs that draw GL
    # (the window, and headless pictures through EGL).
    set_tests_properties(tarn.screenshot.window tarn.screenshot.windowMatchesHeadless tarn.screenshot.headless
      tarn.window.unfocusedFrameRate PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()

  # Scripted taps go through the real pointer path: one tap wins the first level. A fresh data
  # folder each run, since a win saves the next level.
  add_test(NAME tarn.taps.winFirstLevel
    COMMAND sh -c "rm -rf \"$1\" && exec \"$0\" --headless --seconds 4 --taps 1 --editor --accept-consent --data-dir \"$1\""
      $<TARGET_FILE:tarn> ${shots}/taps-data)
  set_tests_properties(tarn.taps.winFirstLevel PROPERTIES TIMEOUT 60
    PASS_REGULAR_EXPRESSION "game_over: [^}]*\"isWin\":true")
  add_test(NAME tarn.taps.badList COMMAND tarn --headless --seconds 0 --taps 1,x)
  set_tests_properties(tarn.taps.badList PROPERTIES TIMEOUT 60 PASS_REGULAR_EXPRESSION "--taps: expects bar numbers")
endif()

# Scripted play through the real input and UI path: a new player's first session, with a picture
# of every screen and popup; then a script whose expectation fails, and a bad script line.
if(TARGET tarn AND TARGET desktop_png_check)
  set(script_dir ${CMAKE_CURRENT_SOURCE_DIR}/desktop/scripts)
  set(run_script ${CMAKE_CURRENT_SOURCE_DIR}/desktop/run_script.cmake)
  add_test(NAME tarn.script.firstSession
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DSCRIPT=${script_dir}/first_session.txt -DDIR=${CMAKE_CURRENT_BINARY_DIR}/script_first_session
      -DSIZE=540x960 -DRC=0 "-DARGS=--set;isHaveUndo=true"
      "-DEXPECT=game_over: [^}]*\"level\":1,[^}]*\"isWin\":true;click_btn_next_level;game_over: [^}]*\"level\":2,[^}]*\"isWin\":false;click_btn_replay;game_over: [^}]*\"level\":2,[^}]*\"isWin\":true;click_btn_undo: [^}]*\"level\":3;reward_undo;click_btn_restart_level;reward_skip_level: [^}]*\"level\":10;game_over: [^}]*\"level\":10,[^}]*\"isWin\":true;show_rate;rate_no_thank;first_session.txt: done"
      "-DPICTURES=01-level1.png;02-win.png;03-lose.png;04-before-undo.png;05-undone.png;06-refilled.png;07-level10.png;08-rating.png;09-after-rating.png"
      -P ${run_script})
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/script_fails.txt "tap-bar 1\nexpect-screen lose\n")
  add_test(NAME tarn.script.failedExpectation
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DSCRIPT=${CMAKE_CURRENT_BINARY_DIR}/script_fails.txt -DDIR=${CMAKE_CURRENT_BINARY_DIR}/script_fails
      -DSIZE=540x960 -DRC=1 "-DEXPECT=script_fails.txt:2: expect-screen lose: the win screen shows" -P ${run_script})
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/script_bad.txt "# fine\nwait 1\npress\n")
  add_test(NAME tarn.script.badLine
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DSCRIPT=${CMAKE_CURRENT_BINARY_DIR}/script_bad.txt -DDIR=${CMAKE_CURRENT_BINARY_DIR}/script_bad
      -DSIZE=540x960 -DRC=2 "-DEXPECT=tarn: [^}]*script_bad.txt:3: 'press' needs a button name" -P ${run_script})
  set_tests_properties(tarn.script.firstSession tarn.script.failedExpectation tarn.script.badLine
    PROPERTIES TIMEOUT 300)
  if(TARN_SANITIZE)
    set_tests_properties(tarn.script.firstSession PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endif()

# A designer opens one level (tarn --level), as a source and as the level data the build makes of
# it: it plays alone, and the next level is the same one again; a bad level file stops the run.
if(TARGET tarn AND TARGET desktop_png_check)
  set(one_level_expect "EXPECT=Tarn: only level good_key;game_over: [^}]*\"level\":1,[^}]*\"isWin\":true;click_btn_next_level;game_over: [^}]*\"level\":2,[^}]*\"isWin\":true;one_level.txt: done")
  foreach(kind source data)
    if(kind STREQUAL "source")
      set(file ${PROJECT_SOURCE_DIR}/tests/level/fixtures/good_key.tarn)
    else()
      set(file ${CMAKE_CURRENT_BINARY_DIR}/tarn-level-out/good_key.json)
    endif()
    add_test(NAME tarn.level.${kind}
      COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
        -DSCRIPT=${script_dir}/one_level.txt -DDIR=${CMAKE_CURRENT_BINARY_DIR}/script_one_level_${kind}
        -DSIZE=540x960 -DRC=0 "-DARGS=--level;${file}" "-D${one_level_expect}" "-DPICTURES=01-level.png"
        -P ${run_script})
    set_tests_properties(tarn.level.${kind} PROPERTIES TIMEOUT 300)
  endforeach()
  set_tests_properties(tarn.level.data PROPERTIES FIXTURES_REQUIRED tarn_level_good_key_json)
  add_test(NAME tarn.level.bad
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DSCRIPT=${script_dir}/one_level.txt -DDIR=${CMAKE_CURRENT_BINARY_DIR}/script_one_level_bad
      -DSIZE=540x960 -DRC=2 "-DARGS=--level;${PROJECT_SOURCE_DIR}/tests/level/fixtures/bad_glyph.tarn"
      "-DEXPECT=tarn: --level: [^\n]*bad_glyph.tarn:10:5: unknown glyph" -P ${run_script})
  set_tests_properties(tarn.level.bad PROPERTIES TIMEOUT 60)
endif()

# Ads and consent as on a device, on a fresh data folder: the consent screen, the banner, a
# full-screen ad after the first level, a rewarded ad that refills the undos; then a run with the
# no-ads option (no banner), and a returning player (no consent screen).
if(TARGET tarn AND TARGET desktop_png_check)
  set(ads_dir ${CMAKE_CURRENT_SOURCE_DIR}/desktop/ads)
  add_test(NAME tarn.script.adsSession
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DSCRIPT=${script_dir}/ads_session.txt -DDIR=${CMAKE_CURRENT_BINARY_DIR}/script_ads_session
      -DSIZE=540x960 -DRC=0 -DDEVICE=ON "-DARGS=--set;isHaveUndo=true;--ads-script;${ads_dir}/session.json"
      "-DEXPECT=line 6: press btnAccept;UpdateWhiteBannerSize;Reward Revenue Event:banner-main;press btnNext;Reward Revenue Event:inter-main;expect-ad none;line 27: press btnUndo;Reward Revenue Event:reward-main;expect-text txtUndoCount 2;ads_session.txt: done"
      "-DPICTURES=01-consent.png;02-banner.png;03-interstitial.png;04-rewarded.png;05-reward-earned.png;06-refilled.png"
      -P ${run_script})
  add_test(NAME tarn.script.noAds
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DSCRIPT=${script_dir}/no_ads.txt -DDIR=${CMAKE_CURRENT_BINARY_DIR}/script_no_ads
      -DSIZE=540x960 -DRC=0 -DDEVICE=ON "-DARGS=--no-ads;--accept-consent;--ads-script;${ads_dir}/session.json"
      "-DEXPECT=expect-ad no-banner;press btnNext;no_ads.txt: done" "-DPICTURES=01-no-banner.png" -P ${run_script})
  # The first session again as on a device, with ads that fill, pay and close at once.
  add_test(NAME tarn.script.firstSessionWithAds
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DSCRIPT=${script_dir}/first_session.txt -DDIR=${CMAKE_CURRENT_BINARY_DIR}/script_first_session_ads
      -DSIZE=540x960 -DRC=0 -DDEVICE=ON "-DARGS=--set;isHaveUndo=true;--ads-script;${ads_dir}/instant.json"
      "-DEXPECT=Reward Revenue Event:inter-main;Reward Revenue Event:reward-main;first_session.txt: done"
      -P ${run_script})
  # "No thanks" on the consent screen: the game starts, the ad network and analytics hear of
  # non-personalised ads, and a returning player is not asked again.
  add_test(NAME tarn.script.consentDeclined
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DSCRIPT=${script_dir}/consent_decline.txt -DDIR=${CMAKE_CURRENT_BINARY_DIR}/script_consent_declined
      -DSIZE=540x960 -DRC=0 -DDEVICE=ON "-DARGS=--ads-script;${ads_dir}/session.json"
      "-DEXPECT=line 5: press btnDecline;Consent declined: non-personalised ads;Consent: non-personalised ads;UpdateWhiteBannerSize;consent_decline.txt: done"
      "-DPICTURES=01-consent.png;02-playing.png"
      -DSCRIPT2=${script_dir}/consent_returning.txt
      "-DEXPECT2=Consent declined earlier: non-personalised ads;Consent: non-personalised ads;consent_returning.txt: done"
      -P ${run_script})
  # The ad units are the configuration's own (this platform's, trimmed), not built-in ones.
  add_test(NAME tarn.script.mediationIds
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DSCRIPT=${script_dir}/mediation_ids.txt -DDIR=${CMAKE_CURRENT_BINARY_DIR}/script_mediation_ids
      -DSIZE=540x960 -DRC=0 -DDEVICE=ON "-DARGS=--ads-script;${ads_dir}/instant.json"
      -DASSETS=${CMAKE_BINARY_DIR}/assets -DSERVICES_CONFIG=${ads_dir}/services_ids.json
      "-DEXPECT=Reward Revenue Event:ios-banner;press btnNext;Reward Revenue Event:ios-inter;mediation_ids.txt: done"
      "-DCOUNT=Revenue Event:[a-z]+-main=0;Revenue Event:android-=0" -P ${run_script})
  # The settings popup changes the answer: a player who declined opens it from the gear and turns
  # personalised ads on; the ad network is told at once, the store keeps the change (the next run
  # starts with consent, the panel not shown), and the privacy link of the address set is there.
  add_test(NAME tarn.script.settingsConsent
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DSCRIPT=${script_dir}/consent_decline.txt -DDIR=${CMAKE_CURRENT_BINARY_DIR}/script_settings_consent
      -DSIZE=540x960 -DRC=0 -DDEVICE=ON "-DARGS=--ads-script;${ads_dir}/session.json"
      "-DENV=TARN_PRIVACY_POLICY_URL=http://127.0.0.1:9/privacy"
      "-DEXPECT=press btnDecline;Consent declined: non-personalised ads;consent_decline.txt: done"
      -DSCRIPT2=${script_dir}/settings_consent.txt
      "-DEXPECT2=Consent declined earlier;expect-ad no-consent;press btnSettings;txtConsent Off;press btnConsent;Consent changed in settings: accepted;txtConsent On;expect-ad consent;settings_consent.txt: done"
      "-DPICTURES2=01-settings-declined.png;02-settings-accepted.png"
      -DSCRIPT3=${script_dir}/settings_returning.txt
      "-DEXPECT3=expect-ad consent;txtConsent On;settings_returning.txt: done"
      "-DABSENT3=Consent declined earlier;non-personalised"
      -P ${run_script})
  set_tests_properties(tarn.script.adsSession tarn.script.noAds tarn.script.firstSessionWithAds
    tarn.script.consentDeclined tarn.script.mediationIds tarn.script.settingsConsent PROPERTIES TIMEOUT 300)

  # The A/B start as a player gets it, on a fresh data folder: the shipped configuration (no test)
  # plays the sixth level of the levelVer 5 list with the vibration button; a configuration whose
  # last test can only draw variant 3 of ab_level_20210128 plays the sixth level of levelVer 6.
  add_test(NAME tarn.script.abDefaults
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DSCRIPT=${script_dir}/ab_default.txt -DDIR=${CMAKE_CURRENT_BINARY_DIR}/script_ab_default
      -DSIZE=540x960 -DRC=0 -DDEVICE=ON "-DEXPECT=press btnVibration;ab_default.txt: done"
      "-DPICTURES=01-level6.png" -P ${run_script})
  add_test(NAME tarn.script.abVariant
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DSCRIPT=${script_dir}/ab_variant.txt -DDIR=${CMAKE_CURRENT_BINARY_DIR}/script_ab_variant
      -DSIZE=540x960 -DRC=0 -DDEVICE=ON -DASSETS=${CMAKE_BINARY_DIR}/assets
      -DSERVICES_CONFIG=${CMAKE_CURRENT_SOURCE_DIR}/desktop/ab/ServicesConfig.json
      "-DEXPECT=AB ratio = 0: ab_level_20210128,ab_level_20210128_v2;ab_variant.txt: done"
      "-DPICTURES=01-level6.png" -P ${run_script})
  set_tests_properties(tarn.script.abDefaults tarn.script.abVariant PROPERTIES TIMEOUT 300)

  # Full-screen ad pacing as shipped: of three quick level ends only the first shows an ad; after
  # waiting past the A/B start's 30 s interval the next level end shows the second.
  add_test(NAME tarn.script.adPacing
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DSCRIPT=${script_dir}/ad_pacing.txt -DDIR=${CMAKE_CURRENT_BINARY_DIR}/script_ad_pacing
      -DSIZE=540x960 -DRC=0 -DDEVICE=ON "-DARGS=--ads-script;${ads_dir}/instant.json"
      "-DEXPECT=line 7: press btnNext;Reward Revenue Event:inter-main;line 19: wait 31;line 24: press btnNext;Reward Revenue Event:inter-main;ad_pacing.txt: done"
      "-DCOUNT=Reward Revenue Event:inter-main=2" -P ${run_script})
  set_tests_properties(tarn.script.adPacing PROPERTIES TIMEOUT 300)

  # No ad fills: a rewarded button tells the player there is no video instead of doing nothing.
  add_test(NAME tarn.script.noVideo
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DSCRIPT=${script_dir}/no_video.txt -DDIR=${CMAKE_CURRENT_BINARY_DIR}/script_no_video
      -DSIZE=540x960 -DRC=0 -DDEVICE=ON "-DARGS=--ads-script;${ads_dir}/no_fill.json"
      "-DEXPECT=Rewarded buttons wait: no rewarded ad ready;press btnNextLevel;Shown to the player: No video right now;no_video.txt: done"
      "-DPICTURES=01-no-video.png" "-DCOUNT=Rewarded buttons ready=0" -P ${run_script})
  # The first loads find no ad, a later one does: the rewarded buttons wait, then are ready, and
  # Skip plays the ad for its reward.
  add_test(NAME tarn.script.rewardReady
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DSCRIPT=${script_dir}/reward_ready.txt -DDIR=${CMAKE_CURRENT_BINARY_DIR}/script_reward_ready
      -DSIZE=540x960 -DRC=0 -DDEVICE=ON "-DARGS=--ads-script;${ads_dir}/late_fill.json"
      "-DEXPECT=Rewarded buttons wait: no rewarded ad ready;screenshot 01-waiting.png;Rewarded buttons ready;screenshot 02-ready.png;press btnNextLevel;Reward Revenue Event:reward;reward_ready.txt: done"
      "-DPICTURES=01-waiting.png;02-ready.png" -P ${run_script})
  # A tap on a button that lies over a bar (the settings popup's Done over bar 1 of the fourth
  # level) leaves the bar shut, a tap on the bar opens it, and a touch begun on a bar and let go
  # over the settings gear is the field's alone. As shipped: the default network, a fresh folder.
  add_test(NAME tarn.script.touchOverBar
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DSCRIPT=${script_dir}/touch_over_bar.txt -DDIR=${CMAKE_CURRENT_BINARY_DIR}/script_touch_over_bar
      -DSIZE=540x960 -DRC=0 -DDEVICE=ON
      "-DEXPECT=press btnSettingsDone over-bar 1;expect-bar 1 shut;tap-bar 1;expect-bar 1 open;drag-bar 1 btnSettings;expect-bar 1 open;touch_over_bar.txt: done"
      "-DPICTURES=01-done-over-bar.png;02-dragged-to-gear.png" -P ${run_script})
  set_tests_properties(tarn.script.noVideo tarn.script.rewardReady tarn.script.touchOverBar PROPERTIES TIMEOUT 300)
endif()

# Every shape, portrait and landscape, at a phone's density with the banner up: the strip stays a
# bounded share of the screen with its badge inside, the board shows whole above it and the win
# screen's Next is pressed where it shows; the crowds still differ in lightness to a deuteranope;
# on the phone shape the bottom row's captions clear the strip.
if(TARGET tarn AND TARGET desktop_look_check)
  foreach(shape 540x960 540x1200 768x1024 1280x720 1920x1080)
    set(level_looks "01-level.png:strip:board:crowds")
    if(shape STREQUAL "540x960")
      string(APPEND level_looks ":caption")
    endif()
    add_test(NAME tarn.shapes.${shape}
      COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
        -DLOOK=$<TARGET_FILE:desktop_look_check> "-DLOOKS=${level_looks};02-win.png:next"
        -DSCRIPT=${script_dir}/shapes.txt -DDIR=${CMAKE_CURRENT_BINARY_DIR}/shapes_${shape}
        -DSIZE=${shape} -DRC=0 -DDEVICE=ON "-DARGS=--accept-consent;--ads-script;${ads_dir}/instant.json"
        "-DEXPECT=screenshot 02-win.png;press btnNext;Reward Revenue Event:inter-main;expect-screen playing;shapes.txt: done"
        "-DPICTURES=01-level.png;02-win.png" -P ${run_script})
    set_tests_properties(tarn.shapes.${shape} PROPERTIES TIMEOUT 300)
  endforeach()
  # Keys and padlocks large enough to read on a phone.
  add_test(NAME tarn.look.keyAndPadlock
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DLOOK=$<TARGET_FILE:desktop_look_check> "-DLOOKS=01-key-and-padlock.png:keys"
      -DSCRIPT=${script_dir}/key_level.txt -DDIR=${CMAKE_CURRENT_BINARY_DIR}/look_key_and_padlock
      -DSIZE=540x960 -DRC=0 "-DARGS=--level;${PROJECT_SOURCE_DIR}/tests/level/fixtures/good_key.tarn"
      "-DEXPECT=key_level.txt: done" "-DPICTURES=01-key-and-padlock.png" -P ${run_script})
  set_tests_properties(tarn.look.keyAndPadlock PROPERTIES TIMEOUT 300)
endif()

# A new player's first launch, as shipped: fresh home and data folder, the default ad network, no
# script, the server addresses on a local tarn-devserver; headless and in a window under Xvfb,
# where the consent applies and where it does not. The sanitizer build runs these too (.ci/run).
if(TARGET tarn AND TARGET tarn-devserver)
  set(first_launch ${CMAKE_CURRENT_SOURCE_DIR}/desktop/first_launch.sh)
  foreach(mode headless window)
    foreach(consent applies does-not-apply)
      set(name tarn.firstLaunch.${mode})
      if(consent STREQUAL "applies")
        string(APPEND name "Consent")
      endif()
      set(run bash ${first_launch} $<TARGET_FILE:tarn> $<TARGET_FILE:tarn-devserver>
        ${CMAKE_CURRENT_BINARY_DIR}/first_launch_${mode}_${consent} ${mode} ${consent})
      if(mode STREQUAL "window")
        add_test(NAME ${name}
          COMMAND sh -c "command -v xvfb-run >/dev/null 2>&1 || { echo 'xvfb-run is not installed: skipping'; exit 77; }; exec xvfb-run -a -s '-screen 0 1280x1024x24' \"$0\" \"$@\""
            ${run})
      else()
        add_test(NAME ${name} COMMAND ${run})
      endif()
      set_tests_properties(${name} PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
    endforeach()
  endforeach()
endif()
