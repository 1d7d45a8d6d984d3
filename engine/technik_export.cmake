# The engine's export feed and sample publishing (the visualisation's side of the engine),
# compiled into the engine programs' common library.
target_sources(technik_common PRIVATE technik/export_feed.cpp)
