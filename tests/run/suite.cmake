# scripts/run's build: configured in a folder of its own, it makes only the player.
add_test(NAME run.PlayerBuildMakesOnlyThePlayer
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/run/player-build.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(run.PlayerBuildMakesOnlyThePlayer PROPERTIES TIMEOUT 120)
