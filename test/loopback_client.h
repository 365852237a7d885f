#pragma once
// A test's client socket that speaks from another loopback address, as
// another device on the restaurant network would (every 127.x.y.z address is
// this machine's). Closed with close_with_reset, it ends with a reset instead
// of lingering for a minute in TIME_WAIT on its port: after a test of
// thousands of such connections, a later test that picks a free port for a
// server on every address would otherwise find it taken.

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/socket_base.hpp>
#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>

#include <string_view>

inline boost::system::error_code open_from(boost::asio::ip::tcp::socket& socket, std::string_view address) {
  boost::system::error_code ec;
  socket.open(boost::asio::ip::tcp::v4(), ec);
  if (!ec) socket.set_option(boost::asio::socket_base::linger(true, 0), ec);
  if (!ec) socket.bind({boost::asio::ip::make_address(address), 0}, ec);
  return ec;
}

// Asio clears the reset when a socket is destroyed open (so that its
// destructor never blocks): a socket that must not linger is closed here.
inline void close_with_reset(boost::asio::ip::tcp::socket& socket) {
  boost::system::error_code ignored;
  socket.close(ignored);
}
