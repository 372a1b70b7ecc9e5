# Every playback test but the settings texts and the subtitle track rules holds real-time bounds.
corvelane_test(playback LIBS corvelane_playback corvelane_test_fakes QT PROCESSORS 3 GERMAN "*SoundSettings*:SeekLog.*:Stall.*"
  REALTIME "*-*SoundSettingsText.*:*SoundSettingsLine.*:*SoundSettingsEq.*:*SubtitleLanguage*:*SubtitleMerge.*:*SubtitleFiles.*")
