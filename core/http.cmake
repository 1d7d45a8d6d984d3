# Worker threads, URLs, socket streams, HTTP messages and the download worker.
add_library(core_http STATIC
  log_line.cpp
  worker_thread.cpp
  url.cpp
  socket_stream.cpp
  http_download.cpp
)
target_link_libraries(core_http PUBLIC platform_net platform_fs Boost::regex Threads::Threads)
