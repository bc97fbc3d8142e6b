// Decoding ahead, on worker threads. A batch's jobs are taken by its workers in order
// (largest files first); a load that needs a job no worker has started does it on its own
// thread, and one that needs a job in progress waits for it. Only the main thread makes
// textures: each display frame it uploads what the workers have made, a few ms at a time.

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

#include "platform/display.h"
#include "platform/internal.h"
#include "platform/pixels.h"
#include "platform/platform.h"
#include "platform/render.h"
#include "platform/scenes.h"

namespace platform {

namespace {

using SharedSurface = std::shared_ptr<SDL_Surface>;

// Decoding is what a load spends its time on; beyond a few threads the largest file alone
// sets the pace.
constexpr unsigned maxDecoders = 4;
// Upload time a display frame gives to preloaded images while one scene shows alone (at least
// one is uploaded). A change of scene draws two of them: its frames upload only what they
// draw, as they draw it.
constexpr double uploadBudgetMs = 12;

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
  bool last = false;         // decoded after the rest, for a scene to come
  int width = 0, height = 0;
  MaskedImageRequest piece;
  std::string picture;  // a masked image's resolved picture
  // Written by whoever works the job, read once it is done.
  Stage stage = Stage::queued;
  SharedSurface decoded;
  std::optional<detail::PreparedImage> prepared;
  std::shared_ptr<const Mask> mask;
  // Main thread only.
  std::shared_ptr<Texture> texture;
  std::weak_ptr<Texture> pending;  // taken before it was decoded: filled when it is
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
      job.prepared = detail::prepareFile(job.path, job.density, job.keepDecoded ? &decoded : nullptr);
      job.decoded = std::move(decoded);
      break;
    }
    case Kind::mask: job.mask = Mask::decode(job.path, job.name); break;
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

std::string keyOf(const std::string& picture, float srcX, float srcY, float srcW, float srcH, float width,
                  float height, const std::string& mask, float maskX, float maskY) {
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, "|%.9g|%.9g|%.9g|%.9g|%.9g|%.9g|%.9g|%.9g", srcX, srcY, srcW, srcH,
                width, height, maskX, maskY);
  return picture + "|" + mask + numbers;
}

struct Plan {
  std::vector<std::unique_ptr<Job>> jobs;
  std::set<std::pair<Kind, std::string>> seen;

  Job* add(Kind kind, const std::string& name, const std::string& file) {
    if (!seen.insert({kind, name}).second) {
      for (auto& j : jobs) {
        if (j->kind == kind && j->name == name) return j.get();
      }
    }
    // Another batch has it in hand; one it has not started yet is done here instead.
    if (pending(kind, name) && !takeOverQueued(kind, name)) return nullptr;
    std::shared_ptr<Texture> waiting;
    if (kind == Kind::image) {
      waiting = detail::cachedTexture(name);
      // One alive keeps its pixels; one that waits for them is given them here, unless a
      // batch already has that in hand.
      if (waiting && (!waiting->pending() || filledElsewhere(*waiting))) return nullptr;
    }
    auto job = std::make_unique<Job>();
    job->kind = kind;
    job->name = name;
    if (!file.empty()) {
      const auto path = assetPath(file);
      std::error_code error;
      job->size = std::filesystem::file_size(path, error);
      if (error) return nullptr;
      job->path = path.string();
      job->density = detail::densityOf(file);
    }
    if (waiting) {
      job->pending = waiting;
      job->taken = true;
      job->density = waiting->density();
    }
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

PreloadedImages start(ImageRequests requests, bool keepDecoded, bool helpHere, bool beforeRenderer = false) {
  // Textures need a renderer; without one the loads fail anyway, and nothing would free these.
  if (!renderer().sdl() && !beforeRenderer) return {};
  Plan plan;
  for (const auto& [file, choice] : requests.images) {
    const std::string resolved = detail::resolveImage(file, choice);
    if (Job* job = plan.add(Kind::image, resolved, resolved)) job->keepDecoded = keepDecoded;
  }
  for (const auto& [file, choice] : requests.later) {
    const std::string resolved = detail::resolveImage(file, choice);
    Job* job = plan.add(Kind::image, resolved, resolved);
    if (!job || job->keepDecoded || job->later) continue;
    if (const auto size = detail::declaredSize(job->path)) {
      job->later = true;
      job->width = size->x;
      job->height = size->y;
    }
  }
  for (const auto& [file, choice] : requests.forNext) {
    const std::string resolved = detail::resolveImage(file, choice);
    // One alive now is kept for the scene to come, past the scene that shows it.
    if (auto alive = detail::cachedTexture(resolved)) {
      plan.hold(resolved, std::move(alive));
    } else if (!plan.seen.contains({Kind::image, resolved})) {  // else it is wanted sooner
      if (Job* job = plan.add(Kind::image, resolved, resolved)) job->last = true;
    }
  }
  for (const auto& mask : requests.masks) plan.add(Kind::mask, mask, mask);
  std::vector<std::unique_ptr<Job>> masked;
  for (const auto& piece : requests.masked) {
    const std::string picture = detail::resolveImage(piece.picture, piece.choice);
    // A picture whose texture is alive is not decoded again here: its pieces are made at
    // their first draw.
    Job* image = plan.add(Kind::image, picture, picture);
    Job* mask = plan.add(Kind::mask, piece.mask, piece.mask);
    if (!image || !mask) continue;
    image->keepDecoded = true;
    const std::string key = keyOf(picture, piece.srcX, piece.srcY, piece.srcW, piece.srcH, piece.width,
                                  piece.height, piece.mask, piece.maskX, piece.maskY);
    if (Job* job = plan.add(Kind::masked, key, "")) {
      job->piece = piece;
      job->picture = picture;
    }
  }
  if (plan.jobs.empty()) return {};
  // Largest files first, so that the big overlay does not start last and hold everyone up;
  // the masked images after what they are made of, and what is wanted later after all that.
  const auto rank = [](const Job& job) {
    return job.later || job.last ? 2 : job.kind == Kind::masked ? 1 : 0;
  };
  std::stable_sort(plan.jobs.begin(), plan.jobs.end(), [&](const auto& a, const auto& b) {
    if (rank(*a) != rank(*b)) return rank(*a) < rank(*b);
    return a->size > b->size;
  });

  auto batch = std::make_unique<Batch>();
  batch->id = ++lastBatch();
  batch->jobs = std::move(plan.jobs);
  batch->remaining = static_cast<std::size_t>(std::count_if(
      batch->jobs.begin(), batch->jobs.end(), [](const auto& job) { return job->stage != Stage::done; }));
  for (auto& job : batch->jobs) batch->index[{job->kind, job->name}] = job.get();
  // The image libraries start here, on this thread, so that the workers only read their state.
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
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
    return (!job->taken || !job->pending.expired()) && job->kind != Kind::mask && job->prepared &&
           !job->prepared->parts.empty();
  });
}

bool PreloadedImages::active() const {
  return batch_ != 0 && batchOf(batch_) != nullptr;
}

PreloadedImages startPreloading(ImageRequests requests) {
  return start(std::move(requests), false, false);
}

PreloadedImages preloadImages(const std::vector<std::string>& files, FileChoice choice) {
  ImageFiles requests;
  requests.reserve(files.size());
  for (const auto& f : files) requests.emplace_back(f, choice);
  return preloadImages(requests);
}

PreloadedImages preloadImages(const ImageFiles& files) {
  PreloadedImages batch = start({.images = files}, true, true);
  batch.wait();
  return batch;
}

namespace detail {

PreloadedImages preloadBeforeRenderer(ImageFiles images) {
  return start({.images = std::move(images)}, false, false, true);
}

std::optional<PreparedImage> takePreloaded(const std::string& resolved) {
  auto [batch, job] = findJob(Kind::image, resolved);
  if (!job) return std::nullopt;
  awaitJob(*batch, *job);
  job->taken = true;
  // Decoded before the window knew its pixels: held otherwise than it is now, it is made again.
  if (job->density != densityOf(resolved)) return std::nullopt;
  std::optional<PreparedImage> prepared = std::move(job->prepared);
  job->prepared.reset();
  return prepared;
}

std::shared_ptr<Texture> pendingPreloaded(const std::string& resolved) {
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
  auto texture = std::make_shared<Texture>(job->width, job->height, resolved);
  job->pending = texture;
  job->taken = true;
  return texture;
}

void completePending(Texture& texture) {
  for (auto& b : batches()) {
    for (auto& job : b->jobs) {
      if (job->pending.lock().get() != &texture) continue;
      awaitJob(*b, *job);
      job->pending.reset();
      std::optional<PreparedImage> prepared = std::move(job->prepared);
      job->prepared.reset();
      if (prepared && prepared->width == texture.width() && prepared->height == texture.height()) {
        try {
          texture.fill(std::move(*prepared));
        } catch (const LoadError&) {
          // Nothing to draw with: the image stays empty.
        }
        return;
      }
    }
  }
  // Its batch has gone, or it could not be read there: read on this thread, where it is
  // needed, held as it was before it let its pixels go.
  std::optional<PreparedImage> prepared;
  if (assetExists(texture.file())) {
    noteReadWhileDrawing(texture.file());
    prepared = prepareFile(assetPath(texture.file()).string(), texture.density());
  }
  if (!prepared) prepared = PreparedImage{.width = texture.width(), .height = texture.height()};
  try {
    texture.fill(std::move(*prepared));
  } catch (const LoadError&) {
  }
}

std::shared_ptr<Texture> takePreloadedTexture(const std::string& resolved) {
  auto [batch, job] = findJob(Kind::image, resolved);
  if (!job || !job->texture) return nullptr;
  job->taken = true;
  return std::move(job->texture);
}

std::shared_ptr<SDL_Surface> preloadedPixels(const std::string& resolved) {
  for (auto& b : batches()) {
    Job* job = b->find(Kind::image, resolved);
    if (!job || !job->keepDecoded) continue;
    awaitJob(*b, *job);
    if (job->decoded) return job->decoded;
  }
  return nullptr;
}

std::shared_ptr<const Mask> takePreloadedMask(const std::string& file) {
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

std::shared_ptr<Texture> takePreloadedMasked(const std::string& picture, float srcX, float srcY, float srcW,
                                             float srcH, float width, float height, const std::string& mask,
                                             float maskX, float maskY) {
  const std::string key = keyOf(picture, srcX, srcY, srcW, srcH, width, height, mask, maskX, maskY);
  auto [batch, job] = findJob(Kind::masked, key);
  if (!job) return nullptr;
  awaitJob(*batch, *job);
  job->taken = true;
  if (job->texture) return std::move(job->texture);
  if (!job->prepared) return nullptr;
  auto texture = std::make_shared<Texture>(std::move(*job->prepared), picture + "#masked", true);
  job->prepared.reset();
  return texture;
}

void uploadPreloaded() {
  if (scenes::isChanging()) return;
  const Uint64 start = SDL_GetPerformanceCounter();
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  bool any = false;
  for (auto& b : batches()) {
    for (auto& job : b->jobs) {
      const std::shared_ptr<Texture> pending = job->pending.lock();
      if ((job->taken && !pending) || job->texture || job->kind == Kind::mask) continue;
      {
        std::lock_guard hold(b->lock);
        if (job->stage != Stage::done) continue;
      }
      if (!job->prepared || job->prepared->parts.empty()) continue;
      // Not what its stand-in was made for: its first draw reads the file instead.
      if (pending && (job->prepared->width != pending->width() || job->prepared->height != pending->height()))
        continue;
      if (any &&
          static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 / frequency > uploadBudgetMs)
        return;
      try {
        const bool image = job->kind == Kind::image;
        if (pending) {
          job->pending.reset();
          pending->fill(std::move(*job->prepared));
        } else {
          job->texture = std::make_shared<Texture>(std::move(*job->prepared),
                                                   image ? job->name : job->picture + "#masked", !image);
          if (image) cacheTexture(job->name, job->texture);
        }
      } catch (const LoadError&) {
        // Its load will try again and report it.
      }
      job->prepared.reset();
      any = true;
    }
  }
}

void dropPreloaded() {
  auto all = std::move(batches());
  batches().clear();
  all.clear();
}

std::vector<std::string>& readWhileDrawing() {
  static std::vector<std::string> files;
  return files;
}

void noteReadWhileDrawing(const std::string& file) {
  // A few name what a list misses; a long run must not grow with every read.
  if (auto& files = readWhileDrawing(); files.size() < 32) files.push_back(file);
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
