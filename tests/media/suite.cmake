corvelane_test(media LIBS corvelane_media GERMAN "*Parse*:*Subtitle*:*Srt*:*Ass*:*MicroDvd*")
