list(APPEND SPELLSLING_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CameraManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CustomCameraManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FxTypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HapticManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeadshotText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParticleManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundManager.cpp)
