list(APPEND SPELLSLING_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Analytics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FacebookAnalyticsEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FirebaseAnalyticsEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameAnalyticsEngine.cpp)
list(APPEND SPELLSLING_GAME_SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnalyticsManager.cpp)
