// Gameplay frames under software OpenGL beside the cheapest way to show the same
// picture, measured in the same run on the same X server.
//
// The game: play_check plays a demo song of the run folder with N scripted players
// in a 1280x720 window, unpaced, for 600 frames, and saves its last frame. The
// reference: a minimal SDL program that draws that saved frame as one textured quad
// over the whole window of the same size and presents it, 600 times, through the
// same driver. Printed: both programs' median and 99th percentile frame times, each
// one's 99th percentile over its own median (how far its slow frames stand out), the
// game's ratios to the reference, and how many of the game's frames of play made the
// driver compile or upload something (none, once the song load has warmed it up).
//
// Both run in a window of an Xvfb server the benchmark starts (Mesa's llvmpipe
// draws), unless VELORIN_PLAY_BENCH_VIDEO=offscreen asks for SDL's headless driver.
// VELORIN_PLAY_BENCH_ROUNDS (3 unless set) measures both that many times in turns and
// reports the medians, since one run on a shared machine swings. The screenshots
// stay in the folder VELORIN_PLAY_BENCH_SHOTS names, when it is set. With
// VELORIN_PLAY_BENCH_BEFORE naming the play_check of another build (one that knows
// --unpaced), that build is measured in the same rounds too (before/after figures).
// VELORIN_PLAY_BENCH_TRACE=timed (or finished: the driver finishes each item, so that
// its rasterizing counts) has play_check trace its hand-over to the driver and the
// last round's causes of the slowest frames are printed (standard error).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "bench/scratch.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrames = 600;
constexpr const char* kSong = "music/copper_lanterns";

std::string Env(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

bool Headless() { return Env("VELORIN_PLAY_BENCH_VIDEO", "x11") == "offscreen"; }

int Rounds() {
  const int n = std::atoi(Env("VELORIN_PLAY_BENCH_ROUNDS", "3").c_str());
  return n > 0 ? n : 3;
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, size_t(std::ceil(q * double(v.size()))) - (q > 0 ? 1 : 0));
  return v[i];
}

double Median(const std::vector<double>& v) { return Percentile(v, 0.5); }

fs::path WorkFolder() {
  static const fs::path folder = [] {
    const std::string kept = Env("VELORIN_PLAY_BENCH_SHOTS", "");
    fs::path f = kept.empty() ? fs::temp_directory_path() / ("velorin_play_bench_" + std::to_string(getpid()))
                              : fs::path(kept);
    fs::create_directories(f);
    if (kept.empty()) benchscratch::RemoveAtExit(f.string());
    return f;
  }();
  return folder;
}

// An X server of the window's size for the life of the process; its display name
// goes into DISPLAY for both programs.
class XServer {
 public:
  bool Start() {
    if (pid_ > 0) return true;
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0",
                                      std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24", "-nolisten",
                                      "tcp"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
      pid_ = -1;
      close(fds[0]);
      return false;
    }
    // The server writes its display number once it accepts clients.
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      Stop();
      return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  ~XServer() { Stop(); }

 private:
  pid_t pid_ = -1;
};

XServer& Server() {
  static XServer server;
  return server;
}

void UseVideoDriver() {
  if (Headless()) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  else setenv("SDL_VIDEODRIVER", "x11", 1);
}

struct FrameTimes {
  double medianMs = 0.0;
  double p99Ms = 0.0;
  double busyFrames = 0.0;  // frames of play that compiled or uploaded
  std::string trace;        // play_check's trace lines, when asked for
  bool ok = false;
};

double NumberAfter(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + label.size());
}

// play_check's frame times for `players`; its frame at kFrames is saved to `shot`.
FrameTimes MeasureGame(int players, const std::string& shot, const std::string& program = VELORIN_PLAY_CHECK,
                       const std::string& trace = "") {
  FrameTimes t;
  UseVideoDriver();
  const std::string command = program + " --run " + VELORIN_BENCH_RUN_DIR + " --song " +
                              kSong + " --players " + std::to_string(players) + " --frames " +
                              std::to_string(kFrames) + " --unpaced --screenshot " + shot +
                              (trace.empty() ? "" : " --trace " + trace) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return t;
  std::string out;
  std::array<char, 512> buffer{};
  while (fgets(buffer.data(), int(buffer.size()), pipe)) out += buffer.data();
  const int status = pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "play_bench: play_check failed:\n%s\n", out.c_str());
    return t;
  }
  t.medianMs = NumberAfter(out, "frame time median:");
  t.p99Ms = NumberAfter(out, "frame time p99:");
  t.busyFrames = NumberAfter(out, "frames of play that compiled or uploaded:");
  for (size_t at = 0; at < out.size();) {
    const size_t end = std::min(out.find('\n', at), out.size());
    const std::string line = out.substr(at, end - at);
    if (line.rfind("trace:", 0) == 0 || line.rfind("driver work in play:", 0) == 0) t.trace += line + "\n";
    at = end + 1;
  }
  t.ok = t.medianMs > 0.0 && t.p99Ms > 0.0;
  return t;
}

GLuint Shader(GLenum kind, const char* source) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  return ok ? s : 0;
}

// The reference, in a child process of its own (a context and window as the game's):
// the picture as one textured quad over the whole window, kFrames times, each frame
// timed from its start to the next one's, as play_check times the game's. The
// figures come back through a pipe.
FrameTimes MeasureReference(const std::string& shot) {
  FrameTimes t;
  int fds[2];
  if (pipe(fds) != 0) return t;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    UseVideoDriver();
    int w = 0, h = 0, channels = 0;
    stbi_set_flip_vertically_on_load(1);  // GL's rows go bottom up
    unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &channels, 4);
    if (!pixels || SDL_Init(SDL_INIT_VIDEO) != 0) _exit(2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window = SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                          kHeight, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) _exit(3);
    SDL_GL_SetSwapInterval(0);
    const GLuint vs = Shader(GL_VERTEX_SHADER,
                             "#version 330 core\n"
                             "out vec2 uv;\n"
                             "void main() {\n"
                             "  vec2 p = vec2(float((gl_VertexID & 1) * 2), float((gl_VertexID & 2)));\n"
                             "  uv = p * 0.5;\n"
                             "  gl_Position = vec4(p - 1.0, 0.0, 1.0);\n"
                             "}\n");
    const GLuint fs = Shader(GL_FRAGMENT_SHADER,
                             "#version 330 core\n"
                             "in vec2 uv;\n"
                             "uniform sampler2D picture;\n"
                             "out vec4 colour;\n"
                             "void main() { colour = texture(picture, uv); }\n");
    if (!vs || !fs) _exit(4);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLuint vao = 0, texture = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    stbi_image_free(pixels);
    glUseProgram(program);
    glViewport(0, 0, kWidth, kHeight);
    std::vector<double> ms;
    Clock::time_point last{};
    // One more frame than timed: the first interval starts at the first frame.
    for (int frame = 0; frame <= kFrames; ++frame) {
      const Clock::time_point now = Clock::now();
      if (frame > 0) ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
      }
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      // Two triangles over the window, the picture's corners on its corners.
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      SDL_GL_SwapWindow(window);
      // The headless driver's swap does nothing: wait for the frame as the game does there.
      if (Headless()) glFinish();
    }
    const double figures[2] = {Median(ms), Percentile(ms, 0.99)};
    const bool written = write(fds[1], figures, sizeof figures) == ssize_t(sizeof figures);
    _exit(written ? 0 : 5);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return t;
  }
  double figures[2] = {0.0, 0.0};
  const bool read_ok = read(fds[0], figures, sizeof figures) == ssize_t(sizeof figures);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  t.medianMs = figures[0];
  t.p99Ms = figures[1];
  t.ok = read_ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return t;
}

void BM_GameplayFramesBesideOneQuad(benchmark::State& state) {
  const int players = int(state.range(0));
  const int rounds = Rounds();
  for (auto _ : state) {
    if (!fs::exists(VELORIN_PLAY_CHECK) || !fs::exists(fs::path(VELORIN_BENCH_RUN_DIR) / kSong)) {
      state.SkipWithError("play_check or the demo song is not built");
      return;
    }
    if (!Headless() && !Server().Start()) {
      state.SkipWithError("no Xvfb server could be started");
      return;
    }
    const std::string before = Env("VELORIN_PLAY_BENCH_BEFORE", "");
    const std::string trace = Env("VELORIN_PLAY_BENCH_TRACE", "");
    std::vector<double> gameMedian, gameP99, refMedian, refP99, medianRatio, p99Ratio;
    std::vector<double> gameSpread, refSpread, busyFrames;
    std::string lastTrace;
    std::vector<double> beforeMedian, beforeP99, beforeMedianRatio, beforeP99Ratio;
    for (int r = 0; r < rounds; ++r) {
      const std::string shot =
          (WorkFolder() / ("play_" + std::to_string(players) + "_" + std::to_string(r) + ".png")).string();
      const FrameTimes game = MeasureGame(players, shot, VELORIN_PLAY_CHECK, trace);
      if (!game.ok) {
        state.SkipWithError("play_check did not play the song");
        return;
      }
      const FrameTimes reference = MeasureReference(shot);
      if (!reference.ok) {
        state.SkipWithError("the reference program could not draw the screenshot");
        return;
      }
      gameMedian.push_back(game.medianMs);
      gameP99.push_back(game.p99Ms);
      refMedian.push_back(reference.medianMs);
      refP99.push_back(reference.p99Ms);
      gameSpread.push_back(game.p99Ms / game.medianMs);
      refSpread.push_back(reference.p99Ms / reference.medianMs);
      busyFrames.push_back(game.busyFrames);
      lastTrace = game.trace;
      medianRatio.push_back(game.medianMs / reference.medianMs);
      p99Ratio.push_back(game.p99Ms / reference.p99Ms);
      if (before.empty()) continue;
      const FrameTimes other = MeasureGame(players, shot + ".before.png", before);
      if (!other.ok) {
        state.SkipWithError("the other build's play_check did not play the song");
        return;
      }
      beforeMedian.push_back(other.medianMs);
      beforeP99.push_back(other.p99Ms);
      beforeMedianRatio.push_back(other.medianMs / reference.medianMs);
      beforeP99Ratio.push_back(other.p99Ms / reference.p99Ms);
    }
    if (!before.empty()) {
      state.counters["before_median_ms"] = Median(beforeMedian);
      state.counters["before_p99_ms"] = Median(beforeP99);
      state.counters["before_median_ratio"] = Median(beforeMedianRatio);
      state.counters["before_p99_ratio"] = Median(beforeP99Ratio);
    }
    state.counters["players"] = players;
    state.counters["rounds"] = rounds;
    state.counters["game_median_ms"] = Median(gameMedian);
    state.counters["game_p99_ms"] = Median(gameP99);
    state.counters["reference_median_ms"] = Median(refMedian);
    state.counters["reference_p99_ms"] = Median(refP99);
    // Each round's ratio is of two programs measured back to back; their median.
    state.counters["median_ratio"] = Median(medianRatio);
    state.counters["p99_ratio"] = Median(p99Ratio);
    // How far the slow frames stand out from each program's own typical frame.
    state.counters["game_p99_over_median"] = Median(gameSpread);
    state.counters["reference_p99_over_median"] = Median(refSpread);
    state.counters["frames_compiling_or_uploading"] = Median(busyFrames);
    if (!trace.empty())
      std::fprintf(stderr, "play_bench: %d player(s), the last round's trace:\n%s", players, lastTrace.c_str());
  }
}
BENCHMARK(BM_GameplayFramesBesideOneQuad)->Arg(1)->Arg(4)->Arg(15)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
