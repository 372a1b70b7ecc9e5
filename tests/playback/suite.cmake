corvelane_test(playback LIBS corvelane_playback QT PROCESSORS 3 GERMAN "*SoundSettings*:SeekLog.*:Stall.*")
