// Written by scripts/extract-catalogue from the catalogue document; do not edit by hand.
#include "i18n/Catalogue.h"

namespace CorvelaneVideo {

namespace {
constexpr std::u16string_view kCatalogue[] = {
    u"  Name: ",  // 1
    u"  Size: ",  // 2
    u"  Container: ",  // 3
    u"  Duration: ",  // 4
    u"  Overall bitrate: ",  // 5
    u"  Codec: ",  // 6
    u"  Resolution: ",  // 7
    u"  Frame rate: ",  // 8
    u"  Colour depth: %1 bit (%2)",  // 9
    u"  Colour: ",  // 10
    u"  Display: brightness and colour are adapted to a normal screen (tone mapping)",  // 11
    u"  Bitrate: ",  // 12
    u"  Bitrate: about ",  // 13
    u" (with the sound)",  // 14
    u" · default",  // 15
    u"  Decoder: ",  // 16
    u"  Speed: ",  // 17
    u"  Frames shown / dropped: ",  // 18
    u"  Largest picture / sound offset: ",  // 19
    u" (not supported)",  // 20
    u"Current position",  // 21
    u"Repeat off",  // 22
    u"Repeat: start %1 (press the key again for the end)",  // 23
    u"Repeat %1 – %2 (press the key again to stop)",  // 24
    u"The stretch is too short",  // 25
    u"Chapters",  // 26
    u"Chapter %1",  // 27
    u"This film has no chapters",  // 28
    u"The sound device is held by another program in exclusive mode: the sound plays through the Windows mixer.",  // 29
    u"The audio device is in use by another program (exclusive mode). The video plays without sound. Close that program or choose another device in the Sound panel (E).",  // 30
    u"The audio track could not be switched.",  // 31
    u"The sound output could not be switched.",  // 32
    u"The device did not accept the settings: ",  // 33
    u"The subtitles could not be read: ",  // 34
    u"The file could not be opened: ",  // 35
    u"The file could not be read: ",  // 36
    u"This video format is not supported: ",  // 37
    u"No video stream was found in this file.",  // 38
    u"Size",  // 39
    u"On the picture itself, not on the window (for wide films: not on the black bars)",  // 40
    u"Direct output if the device accepts the file's format; otherwise shared mode.",  // 41
    u"Selected device (not connected)",  // 42
    u"Delay: %1%2 s",  // 43
    u"Subtitle delay: %1%2 s",  // 44
    u"Sound: %1%2 ms",  // 45
    u"Sound: 0 ms",  // 46
    u"Sound: ",  // 47
    u"Speed",  // 48
    u"Speed ",  // 49
    u"Speed 1×",  // 50
    u"Seek step (arrow keys)",  // 51
    u"Contact sheet: %1 of %2…",  // 52
    u"Contact sheet: 0 of %1…",  // 53
    u"Converter (H.264 + AAC, audio)…",  // 54
    u"Multi-View (several videos at once)…",  // 55
    u"Next: %1 — in %2 s · Esc to cancel",  // 56
    u" · scanning…",  // 57
    u"One audio track: ",  // 58
    u"Name:",  // 59
    u"Subtitles (*.srt *.ass *.ssa *.vtt *.sub *.idx);;All files (*.*)",  // 60
    u"Text (*.txt)",  // 61
    u" (hardware off, H)",  // 62
    u"Home",  // 63
    u"Recent",  // 64
    u"Library",  // 65
    u"Playlists",  // 66
    u"Favorites",  // 67
    u"History",  // 68
    u"Movies",  // 69
    u"Settings",  // 70
    u"Open",  // 71
    u"Open file",  // 72
    u"Open file…",  // 73
    u"Open playlist",  // 74
    u"Back",  // 75
    u"Back to video",  // 76
    u"Back to the grid",  // 77
    u"Play",  // 78
    u"Continue",  // 79
    u"Continue watching",  // 80
    u"Play all",  // 81
    u"Autoplay next",  // 82
    u"Add files…",  // 83
    u"Add folder…",  // 84
    u"Folder…",  // 85
    u"Folder with videos",  // 86
    u"Add to playlist",  // 87
    u"New playlist",  // 88
    u"New playlist…",  // 89
    u"Delete playlist",  // 90
    u"Delete from disk",  // 91
    u"Delete from disk…",  // 92
    u"Delete",  // 93
    u"Cancel",  // 94
    u"Close",  // 95
    u"OK",  // 96
    u"Yes",  // 97
    u"No",  // 98
    u"Picture",  // 99
    u"Sound",  // 100
    u"Audio",  // 101
    u"Subtitle style…",  // 102
    u"Open a subtitle file…",  // 103
    u"Default subtitle language",  // 104
    u"Ukrainian",  // 105
    u"English",  // 106
    u"Russian",  // 107
    u"Hardware decoding",  // 108
    u"TV / remote mode",  // 109
    u"AV receiver (multichannel PCM)",  // 110
    u"AV receiver (bitstream / multichannel PCM)",  // 111
    u"AC-3 and DTS are sent as IEC 61937 when the receiver accepts them; other codecs are decoded to multichannel PCM. WASAPI Exclusive is required. If passthrough is refused, playback retries as PCM.",  // 112
    u"Hardware decoding on",  // 113
    u"Hardware decoding off",  // 114
    u"Seeking",  // 115
    u"Automatic (fast on network drives)",  // 116
    u"Exact (to the time asked for)",  // 117
    u"Fast (to the key frame before it)",  // 118
    u"Automatically check for updates",  // 119
    u"Check for updates…",  // 120
    u"Checking for updates…",  // 121
    u"Updates",  // 122
    u"Check for updates",  // 123
    u"The update check did not work.",  // 124
    u"You have the latest version.",  // 125
    u"A new version is available.",  // 126
    u"Open the download page",  // 127
    u"Offer to send a report when something goes wrong",  // 128
    u"Send a report about a problem…",  // 129
    u"Interface language",  // 130
    u"The interface language will change the next time you start the player.",  // 131
    u"Language saved",  // 132
    u"Restart now",  // 133
    u"Later",  // 134
    u"To apply the interface language, restart the player now? Current playback will stop.",  // 135
    u"Navigation",  // 136
    u"Video analyzer",  // 137
    u"Contact sheet",  // 138
    u"Converter",  // 139
    u"Multi-View",  // 140
    u"Trim",  // 141
    u"Export…",  // 142
    u"Import…",  // 143
    u"Browse…",  // 144
    u"Choose where to save.",  // 145
    u"Output folder",  // 146
    u"Output folder: next to the source file",  // 147
    u"Quality: low",  // 148
    u"Quality: medium",  // 149
    u"Quality: high",  // 150
    u"Same size as the source",  // 151
    u"Audio only → AAC (.m4a)",  // 152
    u"Audio only → FLAC (lossless)",  // 153
    u"Audio only → AC-3",  // 154
    u"Audio only → MP3",  // 155
    u"Audio only (one track into a separate file)",  // 156
    u"Sound: stereo",  // 157
    u"Colour",  // 158
    u"Reset all",  // 159
    u"Reset",  // 160
    u"Copy",  // 161
    u"About",  // 162
    u"Nothing found.",  // 163
    u"Nothing has been played yet.",  // 164
    u"No unfinished movies.",  // 165
    u"No videos were found in the added folders.",  // 166
    u"Looking for videos…",  // 167
    u"Recently added",  // 168
    u"Recently watched",  // 169
    u"By title",  // 170
    u"By duration",  // 171
    u"By size",  // 172
    u"Newest first",  // 173
    u"All",  // 174
    u"On",  // 175
    u"Off",  // 176
    u"Playlists (*.m3u *.m3u8)",  // 177
    u"M3U8 playlist (*.m3u8)",  // 178
    u"Open a video first",  // 179
    u"Invalid time.",  // 180
    u"Delete this file from disk…",  // 181
    u"Always on top  (T)",  // 182
    u"Frame snapshot  (P)",  // 183
    u"Previous frame  (,)",  // 184
    u"Next frame  (.)",  // 185
    u"More in the Video panel…  (V)",  // 186
    u"TOOLS",  // 187
    u"Analyzer",  // 188
    u"Trim video",  // 189
    u"Extract audio",  // 190
    u"See all",  // 191
    u"No favorites yet.\nRight click a video and choose “Add to favorites”.",  // 192
    u"No playlists yet.\nPress “New playlist…” or add videos with the right mouse button on a card in the library.",  // 193
    u"Nothing here yet.\nPress “Add folder…” and choose a folder with videos.",  // 194
    u"Drop a file here or press Ctrl+O",  // 195
    u"Clear the window",  // 196
    u"Add…",  // 197
    u"Rename",  // 198
    u"Rename playlist",  // 199
    u"Playlist",  // 200
    u"Playlist created",  // 201
    u"Added to the playlist",  // 202
    u"A playlist with this name already exists.",  // 203
    u"Delete “%1” from the disk?",  // 204
    u"Could not open “%1”: %2",  // 205
    u"Could not delete “%1”: %2",  // 206
    u"Choose the text colour",  // 207
    u"Apply the colour to ASS subtitles too (they have their own colours)",  // 208
    u"FONT",  // 209
    u"BACKGROUND AND OUTLINE",  // 210
    u"Dark background",  // 211
    u"Dark letter outline",  // 212
    u"EQUALIZER",  // 213
    u"COMPRESSOR",  // 214
    u"CROSSFEED",  // 215
    u"LIMITER",  // 216
    u"GAIN",  // 217
    u"PLAYBACK",  // 218
    u"POSITION",  // 219
    u"OUTPUT",  // 220
    u"CROP",  // 221
    u"Custom",  // 222
    u"Standard",  // 223
    u"Cinema",  // 224
    u"Vivid",  // 225
    u"Night",  // 226
    u"Mirror ↔",  // 227
    u"Mirror ↕",  // 228
    u"Scale: fit the window",  // 229
    u"Scale: fill the window (cropped)",  // 230
    u"Scale: stretch",  // 231
    u"Scale: 100 % (pixel for pixel)",  // 232
    u"Aspect ratio: as in the file",  // 233
    u"Aspect ratio ",  // 234
    u"Aspect ratio: ",  // 235
    u"Previous file in the folder (PgUp)",  // 236
    u"Next file in the folder (PgDn)",  // 237
    u"Playback speed",  // 238
    u"Playback speed ([ ] slower / faster, Backspace normal)",  // 239
    u"Audio tracks (A)",  // 240
    u"Earlier by 0.1 s  (Z)",  // 241
    u"Later by 0.1 s  (X)",  // 242
    u"Enter the time as 1:23:45, 12:34 or in seconds.",  // 243
    u"Converting…",  // 244
    u"Stopped. Files done: %1.",  // 245
    u"Done: %1, failed: %2.",  // 246
    u"Corvelane Video",  // 247
    u"File",  // 248
    u"FILES",  // 249
    u"SOURCE",  // 250
    u"SOURCE FILE",  // 251
    u"SUBTITLES",  // 252
    u"SUBTITLES (inside the file)",  // 253
    u"SHAPE",  // 254
    u"PROFILE",  // 255
    u"RESULT",  // 256
    u"SAVE AS",  // 257
    u"HELP",  // 258
    u"Refresh",  // 259
    u"Search by title",  // 260
    u"Remove from playlist",  // 261
    u"Remove from the list",  // 262
    u"Remove selected",  // 263
    u"Move up",  // 264
    u"Move down",  // 265
    u"Save",  // 266
    u"Save as",  // 267
    u"Save playlist",  // 268
    u"Save to a file…",  // 269
    u"Save the report",  // 270
    u"Saved. You can send the file to the address on " CORVELANE_MAKER_HOST u".",  // 271
    u"Saving…",  // 272
    u"Saving the snapshot…",  // 273
    u"Snapshot saved: ",  // 274
    u"Send",  // 275
    u"Send a report",  // 276
    u"Send a report…",  // 277
    u"Sending…",  // 278
    u"Sent",  // 279
    u"Info",  // 280
    u"Not now",  // 281
    u"Don't ask again",  // 282
    u"Pause (Space)",  // 283
    u"Play (Space)",  // 284
    u"Mute (M)",  // 285
    u"Full screen (F)",  // 286
    u"Leave full screen (Esc)",  // 287
    u"Auto (direct if the device allows)",  // 288
    u"Exclusive (WASAPI Exclusive)",  // 289
    u"Shared (Windows mixer)",  // 290
    u"Sound sync",  // 291
    u"Sound earlier by 50 ms  (J)",  // 292
    u"Sound later by 50 ms  (K)",  // 293
    u"Reset the delay",  // 294
    u"Overload (clipping) protection",  // 295
    u"Makes the sound louder. Peaks are not distorted: the limiter holds them (it must be on).",  // 296
    u"Pre-gain: %1 dB (removes overload from the boost)",  // 297
    u"Pre-gain: 0 dB",  // 298
    u"Clip length: %1. The start moves back to the nearest key frame: this way the video is not re-encoded and loses no quality.",  // 299
    u"Cut a clip (video, sound, subtitles)",  // 300
    u"Contact sheet saved: ",  // 301
    u"A contact sheet is already being made",  // 302
    u"No frame to capture",  // 303
    u"1 window",  // 304
    u"2 windows",  // 305
    u"4 windows",  // 306
    u"6 windows",  // 307
    u"Stereo",  // 308
    u"Stop",  // 309
    u"Stopped.",  // 310
    u"Strong",  // 311
    u"Weak",  // 312
    u"Voice",  // 313
    u"Subtitle colour",  // 314
    u"Subtitle file",  // 315
    u"Subtitle style",  // 316
    u"Subtitles",  // 317
    u"Subtitles (S)",  // 318
    u"Subtitles (*.srt *.ass *.ssa *.vtt *.sub);;All files (*.*)",  // 319
    u"The contact sheet could not be made",  // 320
    u"The contact sheet could not be saved",  // 321
    u"The end must be after the start.",  // 322
    u"The file could not be saved.",  // 323
    u"The file could not be written.",  // 324
    u"The file goes to the Recycle Bin. It also leaves the library and every playlist.",  // 325
    u"The file has no entries.",  // 326
    u"The file has no sound.",  // 327
    u"The playlist has no file that can be opened.",  // 328
    u"The playlist is empty.\nAdd videos with the right mouse button on a card in the library.",  // 329
    u"The playlist will be deleted.",  // 330
    u"The snapshot could not be saved",  // 331
    u"The sound goes through the Windows mixer together with other programs.",  // 332
    u"The device is taken over completely: the sound bypasses the Windows mixer and other programs.",  // 333
    u"The video files stay where they are.",  // 334
    u"There is no next file",  // 335
    u"There is no previous file",  // 336
    u"This file already exists: choose another name.",  // 337
    u"This file has no sound",  // 338
    u"Track %1",  // 339
    u"Trim and extract audio",  // 340
    u"Trim and extract audio without re-encoding…",  // 341
    u"Video",  // 342
    u"Video analyzer…  (D)",  // 343
    u"Video and audio (*.*)",  // 344
    u"Video → MKV (H.264 + AAC)",  // 345
    u"Video → MP4 (H.264 + AAC)",  // 346
    u"Volume",  // 347
    u"What happened? (optional)",  // 348
    u"What to convert",  // 349
    u"When the video ends, play the next one in the folder",  // 350
    u"Window fills the area",  // 351
    u"Windows default device",  // 352
    u"You cannot save over the source file.",  // 353
    u"You have version %1. The download page has the installer; install it over the old one, your library and settings stay.",  // 354
    u"Version %1 is available.",  // 355
    u"Version ",  // 356
    u"A video player for Windows with the Corvelane Player sound engine.",  // 357
    u"The player noticed a problem (%1). A report helps to fix it.",  // 358
    u"The player noticed a problem. A report helps to fix it.",  // 359
    u"Brightness",  // 360
    u"Contrast",  // 361
    u"Saturation",  // 362
    u"Gamma",  // 363
    u"Colour temperature",  // 364
    u"Sharpness",  // 365
    u"Sound: channels as they are (up to 5.1)",  // 366
    u"Nothing is playing",  // 367
    u"nothing is playing",  // 368
    u"Display: brightness and colour are adapted to a normal screen (tone mapping)",  // 369
    u"Colour depth: %1 bit (%2)",  // 370
    u"Frame rate: ",  // 371
    u"Resolution: ",  // 372
    u"Duration: ",  // 373
    u"Codec: ",  // 374
    u"Container: ",  // 375
    u"Decoder: ",  // 376
    u"Bitrate: ",  // 377
    u"Overall bitrate: ",  // 378
    u"Frames shown / dropped: ",  // 379
    u"Speed: ",  // 380
    u"Size: ",  // 381
    u"Name: ",  // 382
    u"Colour: ",  // 383
    u"Next (comes with the playlist)",  // 384
    u"Previous (comes with the playlist)",  // 385
    u"Show in folder",  // 386
    u"Copy full file path",  // 387
    u"Full file path copied to clipboard.",  // 388
    u"The file could not be read: %2",  // 389
    u"Include the names of the files (helps to find the film that causes it)",  // 390
    u"The playlist “%1” has no entries.",  // 391
    u"This drive has no Recycle Bin: the file is deleted for good and cannot be restored. It also leaves the library and every playlist.",  // 392
    u" %1 tracks were left out: this file type does not accept them.",  // 393
    u"Always on top: off",  // 394
    u"Always on top: on",  // 395
    u"A playlist with this name already exists",  // 396
    u"Done: ",  // 397
    u"Failed: ",  // 398
    u"FILE",  // 399
    u"FROM THE FILE",  // 400
    u"From",  // 401
    u"Glue",  // 402
    u"Higher / lower",  // 403
    u"MaxCLL %1",  // 404
    u"MaxFALL %1",  // 405
    u"Peak tamer",  // 406
    u"SOUND",  // 407
    u"Seek all together",  // 408
    u"Seek step: %1 s",  // 409
    u"Start",  // 410
    u"TRACK",  // 411
    u"TRACKS",  // 412
    u"Trim and audio without re-encoding",  // 413
    u"VIDEO",  // 414
    u"Video for window %1",  // 415
    u"Videos for the windows",  // 416
    u"empty: drop a file or press O",  // 417
    u"file not found",  // 418
    u"forced only",  // 419
    u"local drive",  // 420
    u"network drive",  // 421
    u"not in the library",  // 422
    u"mastered up to %1 nits",  // 423
    u"duration %1 s",  // 424
    u"audio %1 %2 ch",  // 425
    u"video %1 %2x%3",  // 426
    u"size %1 MB",  // 427
    u"decoder %1",  // 428
    u"Resuming at %1 · Home to start over",  // 429
    u"Mono",  // 430
    u"Medium",  // 431
    u"Soft",  // 432
    u"Punch",  // 433
    u"Corvelane Picture",  // 434
    u"Corvelane Sound",  // 435
};
static_assert(std::size(kCatalogue) == 435);
} // namespace

std::span<const std::u16string_view> interfaceCatalogue() { return kCatalogue; }

} // namespace CorvelaneVideo
