// Decoding ahead, on worker threads. A batch's jobs are taken by its workers in order
// (largest files first); a load that needs a job no worker has started does it on its own
// thread, and one that needs a job in progress waits for it. Only the main thread makes
// textures: each display frame it uploads what the workers have made, a few ms at a time.

#include "platform/preload.h"

#include <SDL_image.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "platform/assets.h"
#include "platform/content.h"
#include "platform/imagecache.h"
#include "platform/mask.h"
#include "platform/texture.h"

namespace platform {

namespace {

using SharedSurface = std::shared_ptr<SDL_Surface>;

// Decoding is what a load spends its time on; beyond a few threads the largest file alone
// sets the pace.
constexpr unsigned maxDecoders = 4;

enum class Kind { image, mask, masked };
enum class Stage { queued, working, done };

struct Job {
  Kind kind = Kind::image;
  std::string name;  // the resolved file; for a masked image, its key
  std::string path;
  std::uintmax_t size = 0;
  float density = 1;
  bool keepDecoded = false;  // asked for by masked images, or perhaps loaded as a Mask
  bool later = false;        // its load may take a pending texture of this size
  bool untilLoaded = false;  // later, and uploaded only once its load has taken it
  bool last = false;         // decoded after the rest, for a scene to come
  int width = 0, height = 0;
  MaskedImageRequest piece;
  std::string picture;  // a masked image's resolved picture
  // Written by whoever works the job, read once it is done.
  Stage stage = Stage::queued;
  SharedSurface decoded;
  std::optional<detail::PreparedImage> prepared;
  std::shared_ptr<const Mask> mask;
  std::string failure;  // why its file could not be read, when it could not
  // Main thread only.
  std::shared_ptr<Texture> texture;
  std::weak_ptr<Texture> pending;  // taken before it was decoded: filled when it is
  std::weak_ptr<Texture> remade;   // held less sharp than the window now wants: made again
  bool taken = false;

  bool hasResult() const { return decoded || prepared || mask || texture; }
};

struct Batch {
  std::uint64_t id = 0;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::unique_ptr<Job>> jobs;
  std::map<std::pair<Kind, std::string>, Job*> index;
  std::size_t remaining = 0;
  bool stopping = false;
  std::vector<std::jthread> workers;
  std::shared_ptr<const detail::TextureSource> source;  // of the image textures it makes

  ~Batch() {
    {
      std::lock_guard hold(lock);
      stopping = true;
    }
    workers.clear();  // joined: each finishes the job it is on
  }

  Job* find(Kind kind, const std::string& name) {
    auto it = index.find({kind, name});
    return it == index.end() ? nullptr : it->second;
  }
};

std::vector<std::unique_ptr<Batch>>& batches() {
  static std::vector<std::unique_ptr<Batch>> all;
  return all;
}

std::uint64_t& lastBatch() {
  static std::uint64_t batch = 0;
  return batch;
}

void awaitJob(Batch& batch, Job& job);

void work(Batch& batch, Job& job) {
  switch (job.kind) {
    case Kind::image: {
      SharedSurface decoded;
      job.prepared = detail::prepareFileKept(job.path, job.density, job.keepDecoded ? &decoded : nullptr);
      job.decoded = std::move(decoded);
      if (!job.prepared) job.failure = SDL_GetError();
      break;
    }
    case Kind::mask:
      job.mask = detail::decodeMask(job.path, job.name);
      if (!job.mask) job.failure = SDL_GetError();
      break;
    case Kind::masked: {
      Job* picture = batch.find(Kind::image, job.picture);
      Job* mask = batch.find(Kind::mask, job.piece.mask);
      if (!picture || !mask) break;
      awaitJob(batch, *picture);
      awaitJob(batch, *mask);
      SharedSurface pixels;
      std::shared_ptr<const Mask> coverage;
      {
        std::lock_guard hold(batch.lock);
        pixels = picture->decoded;
        coverage = mask->mask;
      }
      if (!pixels || !coverage) break;
      const MaskedImageRequest& p = job.piece;
      job.prepared = detail::prepareMasked(*pixels, p.srcX, p.srcY, p.srcW, p.srcH, p.width, p.height,
                                           *coverage, p.maskX, p.maskY, picture->density);
      if (p.drawnAt > 0) detail::fitAhead(*job.prepared, p.drawnAt);
      break;
    }
  }
}

void finish(Batch& batch, Job& job) {
  std::lock_guard hold(batch.lock);
  job.stage = Stage::done;
  --batch.remaining;
  batch.changed.notify_all();
}

// Makes sure the job is done: works it here when nobody has started it, else waits.
void awaitJob(Batch& batch, Job& job) {
  std::unique_lock hold(batch.lock);
  if (job.stage == Stage::queued) {
    job.stage = Stage::working;
    hold.unlock();
    work(batch, job);
    finish(batch, job);
    return;
  }
  batch.changed.wait(hold, [&] { return job.stage == Stage::done; });
}

// Takes the next job nobody has started; null when there is none.
Job* claimNext(Batch& batch) {
  std::lock_guard hold(batch.lock);
  if (batch.stopping) return nullptr;
  for (auto& job : batch.jobs) {
    if (job->stage != Stage::queued) continue;
    job->stage = Stage::working;
    return job.get();
  }
  return nullptr;
}

void runWorker(Batch& batch) {
  while (Job* job = claimNext(batch)) {
    work(batch, *job);
    finish(batch, *job);
  }
  // SDL keeps an error message per thread; it goes with the thread.
  SDL_TLSCleanup();
}

Batch* batchOf(std::uint64_t id) {
  for (auto& b : batches()) {
    if (b->id == id) return b.get();
  }
  return nullptr;
}

// The job for a name in any batch, and its batch; the first that has not been taken.
std::pair<Batch*, Job*> findJob(Kind kind, const std::string& name) {
  for (auto& b : batches()) {
    if (Job* job = b->find(kind, name); job && !job->taken) return {b.get(), job};
  }
  return {nullptr, nullptr};
}

bool pending(Kind kind, const std::string& name) {
  return findJob(kind, name).second != nullptr;
}

// Takes a job for the name off the batch that has it, when no one has started it.
bool takeOverQueued(Kind kind, const std::string& name) {
  auto [batch, job] = findJob(kind, name);
  if (!job) return false;
  std::lock_guard hold(batch->lock);
  if (job->stage != Stage::queued) return false;
  job->stage = Stage::done;
  job->taken = true;
  --batch->remaining;
  batch->changed.notify_all();
  return true;
}

// Whether a job of some batch is to give this pending texture its pixels.
bool filledElsewhere(const Texture& texture) {
  for (auto& b : batches()) {
    for (auto& job : b->jobs) {
      if (job->pending.lock().get() == &texture) return true;
    }
  }
  return false;
}

std::string keyOf(const MaskedImageRequest& p) {
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, "|%.9g|%.9g|%.9g|%.9g|%.9g|%.9g|%.9g|%.9g", p.srcX, p.srcY, p.srcW,
                p.srcH, p.width, p.height, p.maskX, p.maskY);
  return p.picture + "|" + p.mask + numbers;
}

// A job for a name, reading the file (none for a masked image) at the window's density; null
// when the file is not there.
std::unique_ptr<Job> newJob(Kind kind, const std::string& name, const std::string& file) {
  auto job = std::make_unique<Job>();
  job->kind = kind;
  job->name = name;
  if (!file.empty()) {
    const auto path = assetPath(file);
    std::error_code error;
    job->size = std::filesystem::file_size(path, error);
    if (error) return nullptr;
    job->path = path.string();
    job->density = detail::densityOnWindow(file);
  }
  return job;
}

struct Plan {
  const detail::AliveTexture& alive;
  std::vector<std::unique_ptr<Job>> jobs;
  std::set<std::pair<Kind, std::string>> seen;

  Job* add(Kind kind, const std::string& name, const std::string& file) {
    if (!seen.insert({kind, name}).second) {
      for (auto& j : jobs) {
        if (j->kind == kind && j->name == name) return j.get();
      }
    }
    // Another batch has it in hand; one it has not started yet is done here instead. A mask is
    // shared, so that this batch's pieces are cut with it.
    if (pending(kind, name) && !takeOverQueued(kind, name))
      return kind == Kind::mask ? shared(name) : nullptr;
    std::shared_ptr<Texture> waiting;
    if (kind == Kind::image) {
      waiting = alive(name);
      // One alive keeps its pixels; one that waits for them is given them here, unless a
      // batch already has that in hand.
      if (waiting && (!waiting->pending() || filledElsewhere(*waiting))) return nullptr;
    }
    auto job = newJob(kind, name, file);
    if (!job) return nullptr;
    if (waiting) {
      job->pending = waiting;
      job->taken = true;
      // Never less sharp than it was, and as sharp as the window now wants.
      job->density = std::max(job->density, waiting->density());
    }
    jobs.push_back(std::move(job));
    return jobs.back().get();
  }

  // The mask another batch reads, once it is read, as a job of this one.
  Job* shared(const std::string& name) {
    auto [batch, other] = findJob(Kind::mask, name);
    if (!other) return nullptr;
    awaitJob(*batch, *other);
    auto job = std::make_unique<Job>();
    {
      std::lock_guard hold(batch->lock);
      job->mask = other->mask;
    }
    if (!job->mask) return nullptr;  // its own load reports it
    job->kind = Kind::mask;
    job->name = name;
    job->stage = Stage::done;
    jobs.push_back(std::move(job));
    return jobs.back().get();
  }

  // A texture some load is to take from this batch as it is.
  void hold(const std::string& name, std::shared_ptr<Texture> texture) {
    if (!seen.insert({Kind::image, name}).second || pending(Kind::image, name)) return;
    auto job = std::make_unique<Job>();
    job->name = name;
    job->stage = Stage::done;
    job->texture = std::move(texture);
    jobs.push_back(std::move(job));
  }
};

// The jobs for the requests, in the order workers take them.
std::vector<std::unique_ptr<Job>> planned(const ImageRequests& requests, const detail::AliveTexture& alive,
                                          bool keepDecoded) {
  Plan plan{alive};
  for (const ImageFile& image : requests.images) {
    const std::string& resolved = image.name;
    if (Job* job = plan.add(Kind::image, resolved, resolved)) job->keepDecoded = keepDecoded;
  }
  for (const auto* files : {&requests.later, &requests.untilLoaded}) {
    for (const ImageFile& image : *files) {
      const std::string& resolved = image.name;
      Job* job = plan.add(Kind::image, resolved, resolved);
      if (!job || job->keepDecoded || job->later) continue;
      if (const auto size = detail::declaredSize(job->path)) {
        job->later = true;
        job->untilLoaded = files == &requests.untilLoaded;
        job->width = size->x;
        job->height = size->y;
      }
    }
  }
  for (const ImageFile& image : requests.forNext) {
    const std::string& resolved = image.name;
    // One alive now is kept for the scene to come, past the scene that shows it.
    if (auto kept = alive(resolved)) {
      plan.hold(resolved, std::move(kept));
    } else if (!plan.seen.contains({Kind::image, resolved})) {  // else it is wanted sooner
      if (Job* job = plan.add(Kind::image, resolved, resolved)) job->last = true;
    }
  }
  for (const auto& mask : requests.masks) plan.add(Kind::mask, mask, mask);
  for (const auto& piece : requests.masked) {
    const std::string& picture = piece.picture;
    // A picture whose texture is alive is not decoded again here: its pieces are made at
    // their first draw.
    Job* image = plan.add(Kind::image, picture, picture);
    Job* mask = plan.add(Kind::mask, piece.mask, piece.mask);
    if (!image || !mask) continue;
    image->keepDecoded = true;
    if (Job* job = plan.add(Kind::masked, keyOf(piece), "")) {
      job->piece = piece;
      job->picture = picture;
    }
  }
  // Largest files first, so that the big overlay does not start last and hold everyone up;
  // the masked images after what they are made of, and what is wanted later after all that.
  const auto rank = [](const Job& job) {
    return job.later || job.last ? 2 : job.kind == Kind::masked ? 1 : 0;
  };
  std::stable_sort(plan.jobs.begin(), plan.jobs.end(), [&](const auto& a, const auto& b) {
    if (rank(*a) != rank(*b)) return rank(*a) < rank(*b);
    return a->size > b->size;
  });
  return std::move(plan.jobs);
}

// A batch of the jobs, and the workers that take them.
PreloadedImages launch(std::vector<std::unique_ptr<Job>> jobs,
                       std::shared_ptr<const detail::TextureSource> source, bool helpHere) {
  auto batch = std::make_unique<Batch>();
  batch->id = ++lastBatch();
  batch->source = std::move(source);
  batch->jobs = std::move(jobs);
  batch->remaining = static_cast<std::size_t>(std::count_if(
      batch->jobs.begin(), batch->jobs.end(), [](const auto& job) { return job->stage != Stage::done; }));
  for (auto& job : batch->jobs) batch->index[{job->kind, job->name}] = job.get();
  // The image libraries start here, on this thread, so that the workers only read their state;
  // so does SDL's reading of what the processor can do (unguarded, and kept: two threads that
  // read it at once can leave it without SSE2, and SDL then finds no sample converter, so
  // every sound stays silent).
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  SDL_HasSSE2();
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t wanted = std::min<std::size_t>({hardware, maxDecoders, batch->remaining});
  const std::size_t workers = helpHere && wanted > 0 ? wanted - 1 : wanted;
  Batch& b = *batch;
  try {
    for (std::size_t i = 0; i < workers; ++i) b.workers.emplace_back([&b] { runWorker(b); });
  } catch (const std::system_error&) {
    // Fewer threads only makes it slower; what no worker takes, a load does itself.
  }
  batches().push_back(std::move(batch));
  return PreloadedImages(b.id);
}

}  // namespace

PreloadedImages detail::startDecoding(ImageRequests requests, const AliveTexture& alive,
                                      std::shared_ptr<const TextureSource> source, Decoding how) {
  // Textures need a renderer; without one the loads fail anyway, and nothing would free these.
  if (!hasTextureTarget() && !how.beforeRenderer) return {};
  std::vector<std::unique_ptr<Job>> jobs = planned(requests, alive, how.keepDecoded);
  if (jobs.empty()) return {};
  return launch(std::move(jobs), std::move(source), how.helpHere);
}

// Made again for the window's new density: each file decoded once, resampled to it, and each
// masked image composed anew from its picture at the picture's new density. This is where an
// image file is made at a density for an image alive already; its job reads what an earlier run
// kept of it at that density first.
PreloadedImages detail::startRemaking(const std::vector<Remake>& stale,
                                      std::shared_ptr<const TextureSource> source) {
  if (!hasTextureTarget() || stale.empty()) return {};
  std::vector<std::unique_ptr<Job>> jobs;
  std::map<std::pair<Kind, std::string>, Job*> made;
  const auto add = [&](Kind kind, const std::string& name, const std::string& file) -> Job* {
    if (auto it = made.find({kind, name}); it != made.end()) return it->second;
    auto job = newJob(kind, name, file);
    if (!job) return nullptr;
    job->taken = true;  // only a texture alive takes what it makes
    jobs.push_back(std::move(job));
    return made[{kind, name}] = jobs.back().get();
  };
  for (const Remake& r : stale) {
    if (!r.masked) {
      if (Job* job = add(Kind::image, r.texture->file(), r.texture->file())) job->remade = r.texture;
      continue;
    }
    Job* picture = add(Kind::image, r.masked->picture, r.masked->picture);
    Job* mask = add(Kind::mask, r.masked->mask, r.masked->mask);
    if (!picture || !mask) continue;
    picture->keepDecoded = true;
    if (Job* job = add(Kind::masked, keyOf(*r.masked), "")) {
      job->piece = *r.masked;
      job->picture = r.masked->picture;
      job->remade = r.texture;
    }
  }
  // What masked images are made of first, largest first.
  std::stable_sort(jobs.begin(), jobs.end(), [](const auto& a, const auto& b) {
    if ((a->kind == Kind::masked) != (b->kind == Kind::masked)) return b->kind == Kind::masked;
    return a->size > b->size;
  });
  return launch(std::move(jobs), std::move(source), false);
}

namespace {

void freeBatch(std::uint64_t id) {
  auto& all = batches();
  auto it = std::find_if(all.begin(), all.end(), [id](const auto& b) { return b->id == id; });
  if (it == all.end()) return;
  std::unique_ptr<Batch> gone = std::move(*it);
  all.erase(it);
  gone.reset();  // joins its workers, then frees what no load took
}

}  // namespace

PreloadedImages::~PreloadedImages() {
  if (batch_ != 0) freeBatch(batch_);
}

PreloadedImages& PreloadedImages::operator=(PreloadedImages&& other) noexcept {
  if (this != &other) {
    if (batch_ != 0) freeBatch(batch_);
    batch_ = std::exchange(other.batch_, 0);
  }
  return *this;
}

bool PreloadedImages::decoded() const {
  Batch* b = batchOf(batch_);
  if (!b) return true;
  std::lock_guard hold(b->lock);
  return b->remaining == 0;
}

void PreloadedImages::wait() const {
  Batch* b = batchOf(batch_);
  if (!b) return;
  // This thread lends a hand with what no worker has started.
  while (Job* job = claimNext(*b)) {
    work(*b, *job);
    finish(*b, *job);
  }
  std::unique_lock hold(b->lock);
  b->changed.wait(hold, [b] { return b->remaining == 0; });
}

bool PreloadedImages::uploaded() const {
  Batch* b = batchOf(batch_);
  if (!b) return true;
  std::lock_guard hold(b->lock);
  if (b->remaining != 0) return false;
  return std::none_of(b->jobs.begin(), b->jobs.end(), [](const auto& job) {
    return (!job->pending.expired() || !job->remade.expired() || (!job->taken && !job->untilLoaded)) &&
           job->kind != Kind::mask && job->prepared && !job->prepared->parts.empty();
  });
}

bool PreloadedImages::active() const {
  return batch_ != 0 && batchOf(batch_) != nullptr;
}

namespace detail {

float densityOnWindow(const std::string& resolved) {
  return densityFor(resolved, content::pixelsPerUnit(content::windowWidth(), content::windowHeight()));
}

std::optional<PreparedImage> takePrepared(const std::string& resolved) {
  auto [batch, job] = findJob(Kind::image, resolved);
  if (!job) return std::nullopt;
  awaitJob(*batch, *job);
  job->taken = true;
  // Decoded before the window knew its pixels: held otherwise than it is now, it is made again.
  if (job->density != densityOnWindow(resolved)) return std::nullopt;
  std::optional<PreparedImage> prepared = std::move(job->prepared);
  job->prepared.reset();
  return prepared;
}

std::shared_ptr<Texture> waitingTexture(const std::string& resolved,
                                        std::shared_ptr<const TextureSource> source) {
  auto [batch, job] = findJob(Kind::image, resolved);
  if (!job || !job->later || job->width <= 0) return nullptr;
  {
    std::lock_guard hold(batch->lock);
    // Decoded already, it stands in all the same: uploading it is for the frames, not the
    // load, which may be a scene's build. Nothing of its size to give it: the load reads it.
    const auto& prepared = job->prepared;
    if (job->stage == Stage::done &&
        !(prepared && prepared->width == job->width && prepared->height == job->height))
      return nullptr;
  }
  auto texture =
      std::make_shared<Texture>(job->width, job->height, resolved, std::move(source), job->density);
  job->pending = texture;
  job->taken = true;
  return texture;
}

std::optional<PreparedImage> preparedFor(const Texture& waiting) {
  for (auto& b : batches()) {
    for (auto& job : b->jobs) {
      if (job->pending.lock().get() != &waiting) continue;
      awaitJob(*b, *job);
      job->pending.reset();
      std::optional<PreparedImage> prepared = std::move(job->prepared);
      job->prepared.reset();
      if (prepared && prepared->width == waiting.width() && prepared->height == waiting.height())
        return prepared;
    }
  }
  return std::nullopt;
}

std::shared_ptr<Texture> takeTexture(const std::string& resolved) {
  auto [batch, job] = findJob(Kind::image, resolved);
  if (!job || !job->texture) return nullptr;
  job->taken = true;
  return std::move(job->texture);
}

bool hasPreloaded(const std::string& resolved) {
  return pending(Kind::image, resolved);
}

std::shared_ptr<SDL_Surface> decodedPixels(const std::string& resolved) {
  for (auto& b : batches()) {
    Job* job = b->find(Kind::image, resolved);
    if (!job || !job->keepDecoded) continue;
    awaitJob(*b, *job);
    if (job->decoded) return job->decoded;
  }
  return nullptr;
}

std::shared_ptr<const Mask> takeMask(const std::string& file) {
  if (auto [batch, job] = findJob(Kind::mask, file); job) {
    awaitJob(*batch, *job);
    job->taken = true;
    return job->mask;
  }
  // An image decoded ahead may be read as a mask too.
  if (auto [batch, job] = findJob(Kind::image, file); job && job->keepDecoded) {
    awaitJob(*batch, *job);
    if (!job->decoded) return nullptr;
    job->taken = true;
    return Mask::fromPixels(*job->decoded, file);
  }
  return nullptr;
}

std::shared_ptr<Texture> takeMasked(const MaskedImageRequest& resolved) {
  auto [batch, job] = findJob(Kind::masked, keyOf(resolved));
  if (!job) return nullptr;
  awaitJob(*batch, *job);
  job->taken = true;
  if (job->texture) return std::move(job->texture);
  if (!job->prepared) return nullptr;
  auto texture = std::make_shared<Texture>(std::move(*job->prepared), resolved.picture + "#masked", true);
  job->prepared.reset();
  return texture;
}

namespace {

// How long an upload takes a byte on this machine, learnt from the uploads so far (at first a
// millisecond a MiB): a frame uploads what it has time left for, not one image beyond it.
double& uploadMsPerByte() {
  static double rate = 1.0 / (1024 * 1024);
  return rate;
}

std::size_t bytesOf(const PreparedImage& image) {
  std::size_t bytes = 0;
  for (const auto& part : image.parts) {
    for (const SDL_Surface* pixels : {part.pixels.get(), part.fitted.get()}) {
      if (pixels) bytes += static_cast<std::size_t>(pixels->h) * static_cast<std::size_t>(pixels->pitch);
    }
  }
  return bytes;
}

}  // namespace

Uploaded uploadDecoded(double budgetMs) {
  Uploaded done;
  auto& made = done.made;
  const Uint64 start = SDL_GetPerformanceCounter();
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  const auto msSince = [frequency](Uint64 from) {
    return static_cast<double>(SDL_GetPerformanceCounter() - from) * 1000.0 / frequency;
  };
  bool any = false;
  for (auto& b : batches()) {
    for (auto& job : b->jobs) {
      const std::shared_ptr<Texture> pending = job->pending.lock();
      const std::shared_ptr<Texture> remade = job->remade.lock();
      if ((job->taken && !pending && !remade) || job->texture || job->kind == Kind::mask) continue;
      if (job->untilLoaded && !pending && !remade) continue;
      {
        std::lock_guard hold(b->lock);
        if (job->stage != Stage::done) continue;
      }
      if (pending && !job->prepared) {
        // A load took it as it waited, so a scene shows it; it draws nothing, and no first
        // draw reads its file again.
        job->pending.reset();
        done.unshown.push_back("cannot read image " + job->name + ": " + job->failure);
        try {
          pending->fill(PreparedImage{.width = pending->width(), .height = pending->height()});
        } catch (const LoadError&) {
          // Nothing to draw either way.
        }
        continue;
      }
      if (!job->prepared || job->prepared->parts.empty()) continue;
      // Not what its stand-in was made for: its first draw reads the file instead.
      if (pending && (job->prepared->width != pending->width() || job->prepared->height != pending->height()))
        continue;
      // One too large for what is left waits for a frame that has the time; a smaller one may fit.
      const std::size_t bytes = bytesOf(*job->prepared);
      const double predicted = static_cast<double>(bytes) * uploadMsPerByte();
      if (any && msSince(start) + predicted > budgetMs) continue;
      const Uint64 began = SDL_GetPerformanceCounter();
      try {
        const bool image = job->kind == Kind::image;
        if (remade) {
          job->remade.reset();
          // One let go of its pixels meanwhile gets them as it gets them.
          if (!remade->pending()) remade->refill(std::move(*job->prepared));
        } else if (pending) {
          job->pending.reset();
          pending->fill(std::move(*job->prepared));
        } else {
          job->texture =
              image ? std::make_shared<Texture>(std::move(*job->prepared), job->name, false, b->source)
                    : std::make_shared<Texture>(std::move(*job->prepared), job->picture + "#masked", true);
          if (image) made.push_back(job->texture);
        }
      } catch (const LoadError&) {
        // Its load will try again and report it; one made again keeps what it had.
      }
      if (bytes > 0) {
        // An upload slowed by something else (the first of a renderer's) counts for a few.
        double& rate = uploadMsPerByte();
        rate = 0.75 * rate + 0.25 * std::min(msSince(began) / static_cast<double>(bytes), 4 * rate);
      }
      job->prepared.reset();
      any = true;
    }
  }
  done.any = any;
  return done;
}

void setUploadCost(double msPerByte) {
  uploadMsPerByte() = msPerByte;
}

void dropDecoded() {
  auto all = std::move(batches());
  batches().clear();
  all.clear();
}

std::size_t preloadedCount() {
  std::size_t count = 0;
  for (auto& b : batches()) {
    std::lock_guard hold(b->lock);
    for (auto& job : b->jobs) count += job->stage == Stage::done && !job->taken && job->hasResult();
  }
  return count;
}

}  // namespace detail

}  // namespace platform
