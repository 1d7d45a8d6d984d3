# The play road of the player's command hub: the play commands, song focus and navigation.
orvix_test(playback_player_play_test SOURCES player_play_test.cpp LIBS playback_classes_player_command framework_classes_scene orvix_test_support)
orvix_test(playback_player_songs_test SOURCES player_songs_test.cpp LIBS playback_classes_player_command framework_classes_scene orvix_test_support)
