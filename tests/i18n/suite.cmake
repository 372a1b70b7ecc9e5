# The interface language, the lookup, the tables against the catalogue, and a scan of the
# sources for texts passed to translateUi. Every test also runs in the tsan build, which holds
# the language switch race.
corvelane_test(i18n LIBS corvelane_i18n)
