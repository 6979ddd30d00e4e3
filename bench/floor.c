// The floor that descfix's speed is measured against: the durable job descfix does for a list,
// written by hand with nothing besides. It matches descfix's syncs as of this commit, the same
// syncs of the same files in the same order and as many (seven for a list in the current
// directory, eight for one elsewhere; `strace -e trace=fsync` shows both). For each list named:
//   a mark beside the list (NAME.floor-unfinished), written, not yet synced;
//   the backup copied by the kernel (copy_file_range) into a staging file beside it, with the
//   list's mode and time; sync it, rename it to the backup's name, sync the list's directory;
//   a line added to the mark; sync the mark;
//   the continuation-line rule applied by a memchr loop into DESCFIX.$$$ in the current
//   directory; sync it, sync its directory;
//   the converted text copied back over the list by the kernel, the list cut to its length; sync
//   the list;
//   the mark removed (and, for a list elsewhere, its directory synced), DESCFIX.$$$ removed, the
//   current directory synced.
// What descfix does besides is left out: its checks of each name, its locks and lease, its scout
// of the list's first block, the re-read of the backup's copy and its checksum, the screen. Any
// failure ends the program with status 1 and leaves the files as they stand.
//
//   floor LIST...
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBlock = 1 << 16, kNameMax = 4096 };

static char input[2 * kBlock];
static char output[kBlock];
static size_t outputLength;
static int outputFd;

static void Fail(const char* what, const char* name) {
  const int error = errno;
  fprintf(stderr, "floor: %s %s: %s\n", what, name, strerror(error));
  exit(1);
}

static void Sync(int fd, const char* name) {
  if (fsync(fd) != 0) {
    Fail("cannot sync", name);
  }
}

static void SyncDirectory(int directory, const char* name) {
  const int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    Fail("cannot open", name);
  }
  Sync(fd, name);
  close(fd);
}

static void WriteAll(int fd, const char* bytes, size_t length, const char* name) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written <= 0) {
      Fail("cannot write", name);
    }
    bytes += written;
    length -= (size_t)written;
  }
}

static void Flush(void) {
  WriteAll(outputFd, output, outputLength, "DESCFIX.$$$");
  outputLength = 0;
}

static void Emit(const char* bytes, size_t length) {
  if (length > sizeof output - outputLength) {
    Flush();
    if (length >= sizeof output) {
      WriteAll(outputFd, bytes, length, "DESCFIX.$$$");
      return;
    }
  }
  memcpy(output + outputLength, bytes, length);
  outputLength += length;
}

static size_t Leading(char ch, const char* bytes, size_t from, size_t length) {
  while (from < length && bytes[from] == ch) {
    ++from;
  }
  return from;
}

// A line that begins with blanks and then a dash or a bar loses its leading blanks, then dashes,
// then bars, then blanks, and gains a "+"; every other line goes out as it came. `line` holds
// the line with its end, or as much of a longer line as the buffer holds.
static void ConvertLine(const char* line, size_t length) {
  if (length > 0 && line[0] == ' ') {
    size_t at = Leading(' ', line, 0, length);
    if (at < length && (line[at] == '-' || line[at] == '|')) {
      at = Leading(' ', line, Leading('|', line, Leading('-', line, at, length), length), length);
      Emit("+", 1);
      Emit(line + at, length - at);
      return;
    }
  }
  Emit(line, length);
}

// Reads the list from where it stands and writes its conversion to DESCFIX.$$$, a line at a
// time found by memchr; a line longer than the buffer is decided by its first part, and the rest
// of it goes out as it came.
static void Convert(int list, int converted, const char* listName) {
  outputFd = converted;
  outputLength = 0;
  size_t held = 0;
  bool withinLine = false;
  for (;;) {
    const ssize_t got = read(list, input + held, sizeof input - held);
    if (got < 0) {
      Fail("cannot read", listName);
    }
    held += (size_t)got;
    const char* next = input;
    const char* const end = input + held;
    const char* lineEnd;
    while ((lineEnd = memchr(next, '\n', (size_t)(end - next))) != NULL) {
      const size_t length = (size_t)(lineEnd + 1 - next);
      if (withinLine) {
        Emit(next, length);
        withinLine = false;
      } else {
        ConvertLine(next, length);
      }
      next = lineEnd + 1;
    }
    const size_t rest = (size_t)(end - next);
    if (got == 0 || rest == sizeof input) {
      if (withinLine) {
        Emit(next, rest);
      } else {
        ConvertLine(next, rest);
      }
      withinLine = rest != 0;
      if (got == 0) {
        // A last line without its end gains one, as descfix ends it.
        if (withinLine) {
          Emit("\r\n", 2);
        }
        break;
      }
      held = 0;
    } else {
      memmove(input, next, rest);
      held = rest;
    }
  }
  Flush();
}

// Copies all of `from`, from its start, to `to` at its start, by the kernel.
static off_t CopyWhole(int from, int to, const char* toName) {
  off_t readAt = 0;
  off_t writeAt = 0;
  ssize_t copied;
  while ((copied = copy_file_range(from, &readAt, to, &writeAt, 1 << 30, 0)) > 0) {
  }
  if (copied < 0) {
    Fail("cannot copy to", toName);
  }
  return writeAt;
}

static int Create(int directory, const char* name) {
  const int fd = openat(directory, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    Fail("cannot create", name);
  }
  return fd;
}

// The backup's name: the list's with its extension, or with none, BAK.
static void BackupName(const char* list, char* backup) {
  const char* dot = strrchr(list, '.');
  const size_t stem = dot != NULL && dot != list ? (size_t)(dot - list) : strlen(list);
  snprintf(backup, kNameMax, "%.*s.BAK", (int)stem, list);
}

static void Run(const char* listPath, int current, const struct stat* currentStat) {
  char directoryPath[kNameMax];
  const char* slash = strrchr(listPath, '/');
  const char* name = slash != NULL ? slash + 1 : listPath;
  snprintf(directoryPath, sizeof directoryPath, "%.*s",
           slash != NULL ? (int)(slash - listPath) + 1 : 1, slash != NULL ? listPath : ".");
  const int directory = open(directoryPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat directoryStat;
  if (directory < 0 || fstat(directory, &directoryStat) != 0) {
    Fail("cannot open", directoryPath);
  }
  const bool elsewhere =
      directoryStat.st_dev != currentStat->st_dev || directoryStat.st_ino != currentStat->st_ino;

  const int list = openat(directory, name, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  struct stat listStat;
  if (list < 0 || fstat(list, &listStat) != 0) {
    Fail("cannot open", listPath);
  }

  // Room for the list's name and what follows it.
  char markName[kNameMax + 32];
  snprintf(markName, sizeof markName, "%s.floor-unfinished", name);
  const int mark = Create(directory, markName);
  char line[128];
  int lineLength =
      snprintf(line, sizeof line, "floor mark\nlist %llu %llu\n",
               (unsigned long long)listStat.st_ino, (unsigned long long)listStat.st_size);
  WriteAll(mark, line, (size_t)lineLength, markName);

  char backupName[kNameMax];
  // Room for the backup's name and what follows it.
  char stagingName[kNameMax + 32];
  BackupName(name, backupName);
  snprintf(stagingName, sizeof stagingName, "%s.floor-%08x.part", backupName, (unsigned)getpid());
  const int staging = Create(directory, stagingName);
  if (fchmod(staging, listStat.st_mode & 07777) != 0) {
    Fail("cannot set the mode of", stagingName);
  }
  CopyWhole(list, staging, stagingName);
  const struct timespec times[2] = {{.tv_nsec = UTIME_OMIT}, listStat.st_mtim};
  if (futimens(staging, times) != 0) {
    Fail("cannot set the time of", stagingName);
  }
  Sync(staging, stagingName);
  if (renameat(directory, stagingName, directory, backupName) != 0) {
    Fail("cannot rename", stagingName);
  }
  SyncDirectory(directory, directoryPath);
  close(staging);

  lineLength = snprintf(line, sizeof line, "backup %llu\n", (unsigned long long)listStat.st_size);
  WriteAll(mark, line, (size_t)lineLength, markName);
  Sync(mark, markName);

  const char* const convertedName = "DESCFIX.$$$";
  if (unlinkat(current, convertedName, 0) != 0 && errno != ENOENT) {
    Fail("cannot remove", convertedName);
  }
  const int converted = Create(current, convertedName);
  if (lseek(list, 0, SEEK_SET) != 0) {
    Fail("cannot read", listPath);
  }
  Convert(list, converted, listPath);
  Sync(converted, convertedName);
  SyncDirectory(current, ".");

  const off_t length = CopyWhole(converted, list, listPath);
  if (ftruncate(list, length) != 0) {
    Fail("cannot cut", listPath);
  }
  Sync(list, listPath);
  close(list);

  if (unlinkat(directory, markName, 0) != 0) {
    Fail("cannot remove", markName);
  }
  close(mark);
  if (elsewhere) {
    SyncDirectory(directory, directoryPath);
  }
  if (unlinkat(current, convertedName, 0) != 0) {
    Fail("cannot remove", convertedName);
  }
  SyncDirectory(current, ".");
  close(converted);
  close(directory);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: floor LIST...\n");
    return 2;
  }
  const int current = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat currentStat;
  if (current < 0 || fstat(current, &currentStat) != 0) {
    Fail("cannot open", ".");
  }
  for (int at = 1; at < argc; ++at) {
    Run(argv[at], current, &currentStat);
  }
  return 0;
}
