# Worker threads, URLs, socket streams, HTTP messages and the download worker.
add_library(core_http STATIC
  worker_thread.cpp
  url.cpp
  socket_stream.cpp
  http_head.cpp
  http_body.cpp
  http_download.cpp
)
target_link_libraries(core_http PUBLIC core_data core_files platform_net platform_fs Boost::regex Threads::Threads)
