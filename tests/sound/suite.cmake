corvelane_test(sound LIBS corvelane_sound GERMAN "*Cue*:*EngineStreamEnd*:*EngineCapture*"
  REALTIME "*EngineTransport.*:*OutputLoop.*:*OutputHang.*:*MissingStartReport.*:*OutputPauseRace.*:*AutoTrim.*")
