corvelane_test(render LIBS corvelane_render
  GERMAN "*ImageSettings*:*SettingNumber*:*PicturePreset*:*PictureLayout*:*SubtitleAppearance*")
