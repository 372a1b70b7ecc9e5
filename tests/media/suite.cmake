corvelane_test(media LIBS corvelane_media GERMAN "*FfmpegError*:*Parse*:*Subtitle*:*Srt*:*Ass*:*MicroDvd*")
