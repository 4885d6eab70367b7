// The per-frame step of a placed mesh hierarchy.
#include "graphics/mesh_instance.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/clock.h"

namespace graphics {

MeshInstance::~MeshInstance() {
  if (hierarchy_) hierarchy_->Destroy();
}

bool MeshInstance::Load(std::string_view path, std::string_view root) {
  if (hierarchy_) hierarchy_->Destroy();
  hierarchy_ = std::make_unique<MeshHierarchy>(device_);
  if (!hierarchy_->Load(path, root)) {
    hierarchy_.reset();
    return false;
  }
  hierarchy_->SetAnimationSet(0);
  return true;
}

glm::mat4 MeshInstance::WorldMatrix() const {
  const glm::mat4 identity(1.0f);
  // Written in glm's order: the rightmost factor applies first.
  return extra * glm::translate(identity, position) * glm::translate(identity, pivot) *
         glm::rotate(identity, rotationZ, glm::vec3(0, 0, 1)) * glm::rotate(identity, rotationY, glm::vec3(0, 1, 0)) *
         glm::rotate(identity, rotationX, glm::vec3(1, 0, 0)) * glm::translate(identity, -pivot) *
         glm::scale(identity, scale);
}

void MeshInstance::Update(bool force) {
  if (!hierarchy_) return;
  const uint32_t now = platform::TimeGetTime();
  // The subtraction wraps in unsigned 32 bits, so a millisecond clock that rolls over still gives
  // a small step: lastUpdate 4294967000 and now 200 give 496, that is 0.496 seconds.
  const float elapsed = static_cast<float>(static_cast<uint32_t>(now - hierarchy_->lastUpdate)) * 0.001f;
  hierarchy_->lastUpdate = now;
  const glm::mat4 world = WorldMatrix();

  // A pending update runs even when the set has stopped, so a newly loaded or stopped model gets
  // up-to-date frames once; the flag is cleared at the end of this step.
  if (updatePending) hierarchy_->Update(elapsed, world);

  MeshHierarchy* h = hierarchy_.get();
  // Tests where this step will leave the set: period 2.0, animationTime 1.95, elapsed 0.1, divisor
  // 1 give 2.05, so the end is acted on.
  if (!loop && elapsed / h->speedDivisor + h->animationTime >= h->period) {
    if (endCallback) {
      endCallback(*this);
      h = hierarchy_.get();  // the callback may have loaded another file
      if (!h) return;
    } else {
      h->playing = false;
    }
  }
  // After a pending update, the hierarchy advances a second time in the same step only when
  // forced.
  if ((h->playing && !updatePending) || force) h->Update(elapsed, world);
  if (h->alpha > 0.0f && h->HasFrames()) h->DrawAll();
  updatePending = false;
}

}  // namespace graphics
