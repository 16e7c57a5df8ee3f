/*
 * Runs the program at PASAJE_PROGRAM as a child process and collects its output and exit code,
 * over two pipes or on a pseudo-terminal. The pipe variants share RunWithPipes, which forks, sets
 * up the child's streams and environment and hands over to Exec. The parent reads until the output
 * ends and only then reaps the child with Wait. Callbacks run in the parent between reads and
 * receive the pid, so a test can act on the child while it runs.
 */
#include "child_process.h"

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <string>

namespace pasaje::test {
namespace {

[[noreturn]] void Exec(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::string program = PASAJE_PROGRAM;
  argv.push_back(program.data());
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  // Reached only when execv fails. _exit keeps the forked copy from running the parent's exit
  // handlers or flushing its buffered output a second time.
  _exit(127);
}

// A child killed by a signal yields 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

TChildRun RunWithPipes(const std::vector<std::string>& arguments,
                       const std::function<void(pid_t, const std::string&)>& onErrorLine, bool journal,
                       const TEnvironment& environment = {}) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    close(out[1]);
    close(err[1]);
    struct stat stream;
    // Device and inode of the pipe now on stderr, the form systemd uses; hence after dup2.
    if (journal && fstat(STDERR_FILENO, &stream) == 0)
      setenv("JOURNAL_STREAM", (std::to_string(stream.st_dev) + ":" + std::to_string(stream.st_ino)).c_str(), 1);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    Exec(arguments);
  }
  // While the parent held a write end, read would never report the end and the loop would not
  // finish.
  close(out[1]);
  close(err[1]);
  TChildRun run;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  size_t lineStart = 0;
  int open = 2;
  while (open > 0) {
    // Both pipes are polled together, so a child filling one is not stuck while the parent waits
    // on the other.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(got));
      if (i == 1 && onErrorLine) {
        // Only complete lines are passed on: after reads of "ab" and "c\nd", the callback gets
        // "abc" and "d" waits for its newline.
        for (size_t end; (end = run.err.find('\n', lineStart)) != std::string::npos; lineStart = end + 1)
          onErrorLine(pid, run.err.substr(lineStart, end - lineStart));
      }
    }
  }
  run.exitCode = Wait(pid);
  return run;
}

}  // namespace

std::string PasajeProgram() { return PASAJE_PROGRAM; }

TChildRun RunPasajeProcess(const std::vector<std::string>& arguments,
                           const std::function<void(pid_t, const std::string&)>& onErrorLine,
                           const TEnvironment& environment) {
  return RunWithPipes(arguments, onErrorLine, false, environment);
}

TChildRun RunPasajeUndated(const std::vector<std::string>& arguments) {
  TChildRun run = RunPasajeProcess(arguments);
  // $1 puts back the newline matched before the timestamp, so lines stay separate.
  run.err = std::regex_replace(run.err, std::regex("(^|\n)\\d{4}-\\d\\d-\\d\\dT[0-9:+-]+ "), "$1");
  return run;
}

TChildRun RunPasajeUnderJournal(const std::vector<std::string>& arguments,
                                const std::function<void(pid_t, const std::string&)>& onErrorLine) {
  return RunWithPipes(arguments, onErrorLine, true);
}

TChildRun RunPasajeOnTerminal(const std::vector<std::string>& arguments, int columns,
                              const std::function<void(pid_t, const std::string&)>& onOutput) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = static_cast<unsigned short>(columns);
  int terminal = -1;
  // The child's stdout and stderr are both this terminal, so everything lands in run.err and
  // run.out stays empty.
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
  if (pid < 0) throw std::runtime_error("forkpty");
  if (pid == 0) Exec(arguments);
  TChildRun run;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      run.err.append(buffer, static_cast<size_t>(got));
      // Passes all the output so far, not just the new piece.
      if (onOutput) onOutput(pid, run.err);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed its side
    }
  }
  close(terminal);
  run.exitCode = Wait(pid);
  return run;
}

}  // namespace pasaje::test
