# The hand-over of worker results to the GUI thread; under ThreadSanitizer it proves the hand-over
# needs no suppression of ours.
corvelane_test(handover LIBS corvelane_handover QT)
