// What the game library's tests share: a scratch folder, the open project
// saved as a map file and read back by the editor's reader, and the library
// opening the same bytes.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/map_file.h"
#include "model/project.h"
#include "model/records.h"
#include "zorwick_game.h"

namespace game_test {

struct MapCloser {
  void operator()(zg_map* m) const { zg_close(m); }
};
using MapPtr = std::unique_ptr<zg_map, MapCloser>;

inline std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs `open`, which may open the FIFO at `fifo` for reading. Should it
// still be at it after a few seconds, the FIFO's writing end is opened and
// closed until it is done, so that a reader waiting on the FIFO returns and
// the test fails instead of hanging. True when the FIFO had to be written to.
inline bool had_to_free_a_reader(const std::string& fifo, const std::function<void()>& open) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false, freed = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (finished.wait_for(lock, std::chrono::seconds(5), [&] { return done; })) return;
    while (!done) {
      // Opening the writing end without waiting works only while a reader
      // has the FIFO open, which is what has to be ended.
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        freed = true;
        ::close(fd);
      }
      finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; });
    }
  });
  open();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  finished.notify_one();
  watchdog.join();
  return freed;
}

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zorwick-game-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Saves the open project, reads the file back into the project with the
  // editor's reader, and returns the file's bytes.
  std::vector<uint8_t> save_and_reload(const std::string& name = "map.fmp") {
    const std::string file = path(name);
    EXPECT_EQ(save_map_as(file.c_str()), SaveResult::kSaved);
    EXPECT_EQ(use_map_file_name(file.c_str()), 0);
    EXPECT_EQ(load_map(), 0) << error_message(project.error_code);
    return read_bytes(file);
  }

  // The library on the same bytes; fails the test with its message when it
  // refuses them.
  MapPtr open(const std::vector<uint8_t>& bytes) {
    char err[256];
    MapPtr map(zg_open_memory(bytes.data(), bytes.size(), err, sizeof err));
    EXPECT_TRUE(map) << err;
    return map;
  }

  std::string dir_;
};

}  // namespace game_test
