corvelane_test(sound LIBS corvelane_sound corvelane_test_fakes GERMAN "*Cue*:*EngineStreamEnd*:*EngineCapture*"
  REALTIME "*EngineTransport.*:*OutputLoop.*:*OutputHang.*:*MissingStartReport.*:*OutputPauseRace.*:*AutoTrim.*")
