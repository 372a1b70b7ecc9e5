corvelane_test(playback LIBS corvelane_playback QT GERMAN "*SoundSettings*")
