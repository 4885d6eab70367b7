// Camera view matrices from yaw, pitch and roll.
#include "graphics/camera.h"

#include <cmath>
#include <numbers>

namespace graphics {

namespace gfx = platform::gfx;

gfx::Matrix Camera::GetViewMatrix() {
  // The axes are rebuilt from scratch on each call, so the angles are absolute and turns never
  // accumulate across frames.
  up = glm::vec3(0.0f, 1.0f, 0.0f);
  look = glm::vec3(0.0f, 0.0f, 1.0f);
  right = glm::vec3(1.0f, 0.0f, 0.0f);
  gfx::Matrix yawTurn = gfx::Matrix::RotationAxis(up, yaw);
  look = gfx::TransformCoord(look, yawTurn);
  right = gfx::TransformCoord(right, yawTurn);
  // Pitch turns about the right axis after yaw, and roll about the look axis after pitch, so each
  // angle acts in the frame left by the one before it.
  gfx::Matrix pitchTurn = gfx::Matrix::RotationAxis(right, pitch);
  up = gfx::TransformCoord(up, pitchTurn);
  look = gfx::TransformCoord(look, pitchTurn);
  gfx::Matrix rollTurn = gfx::Matrix::RotationAxis(look, roll);
  right = gfx::TransformCoord(right, rollTurn);
  up = gfx::TransformCoord(up, rollTurn);
  gfx::Matrix v;
  // The axes go into the columns and the translation into row 4, the row-vector convention; each
  // translation term is the position projected onto an axis.
  v.at(1, 1) = right.x; v.at(1, 2) = up.x; v.at(1, 3) = look.x;
  v.at(2, 1) = right.y; v.at(2, 2) = up.y; v.at(2, 3) = look.y;
  v.at(3, 1) = right.z; v.at(3, 2) = up.z; v.at(3, 3) = look.z;
  v.at(4, 1) = -glm::dot(position, right);
  v.at(4, 2) = -glm::dot(position, up);
  v.at(4, 3) = -glm::dot(position, look);
  // The stereo turn is applied after the view, i.e. about the eye's own Y axis.
  return v * gfx::Matrix::RotationY(stereoAngle);
}

void Camera::SetStereoEye(Camera& camera, int32_t stereoMethod, const glm::vec3& position, float yaw,
                          float pitch, float roll, float separation, int32_t eye, float angleDegrees) {
  constexpr float kRadiansPerDegree = 0.017453292f;
  camera.position = position;
  camera.yaw = yaw;
  camera.pitch = pitch;
  camera.roll = roll;
  // Scale and the reserved value are reset on every call, stereo or not.
  camera.stereoScale = 1.0f;
  camera.stereoReserved = 0.0f;
  // Without a stereo method the angle is cleared and the camera stays at `position`.
  if (stereoMethod == 0) {
    camera.stereoAngle = 0.0f;
    return;
  }
  const float side = eye == 0 ? -1.0f : 1.0f;
  camera.position.x = position.x + side * separation;
  // Example: eye 1 with angle 2 degrees and separation 10 moves x by +10 and turns by about
  // +0.0349 radians.
  camera.stereoAngle = side * angleDegrees * kRadiansPerDegree;
}

// Height, distance back and downward tilt of each neck angle. Presets 5 and 7 sit
// further back than the ones before them.
const CameraPresetRow kCameraPresets[kCameraPresetCount] = {
    {180.0f, -403.0f, 0.22f}, {225.0f, -353.0f, 0.38f}, {245.0f, -333.0f, 0.46f}, {265.0f, -318.0f, 0.54f},
    {292.0f, -298.0f, 0.62f}, {325.0f, -303.0f, 0.66f}, {390.0f, -328.0f, 0.70f}, {520.0f, -323.0f, 0.82f},
    {760.0f, -233.0f, 1.06f}, {1015.0f, -38.0f, 1.30f},
};

bool SetCameraPreset(BoardCameraPose& pose, int32_t preset, bool flipped) {
  // Still returns true, so callers cannot tell this case from a written pose.
  if (preset < 0 || preset >= kCameraPresetCount) return true;
  const CameraPresetRow& row = kCameraPresets[preset];
  pose.position = glm::vec3(0.0f, row.y, row.z);
  pose.yaw = 0.0f;
  pose.pitch = row.pitch;
  pose.roll = flipped ? 3.1415927f : 0.0f;
  return true;
}

std::unique_ptr<Cameras> CreateCameras() {
  auto c = std::make_unique<Cameras>();
  // All five cameras are made; only the board and fourth cameras get a divisor here, the others
  // keep 0.
  for (auto& cam : c->all) cam = std::make_unique<Camera>();
  c->Get(CameraId::kBoard)->fovDivisor = 5.0f;
  Camera* fourth = c->Get(CameraId::kFourth);
  fourth->position = glm::vec3(0.0f);
  fourth->yaw = fourth->pitch = fourth->roll = 0.0f;
  fourth->fovDivisor = 5.0f;
  return c;
}

void ResetLevelCameras(Cameras& cameras) {
  auto place = [](Camera* camera, glm::vec3 position, float pitch) {
    // A missing camera is skipped, so the reset never dereferences null.
    if (!camera) return;
    camera->position = position;
    camera->yaw = 0.0f;
    camera->pitch = pitch;
    camera->roll = 0.0f;
    camera->fovDivisor = 5.0f;
  };
  Camera* board = cameras.Get(CameraId::kBoard);
  place(board, glm::vec3(0.0f, 280.0f, -288.0f), 0.62f);
  if (board) {
    board->stereoScale = 1.0f;
    board->stereoAngle = 0.0f;
    board->stereoReserved = 0.0f;
  }
  place(cameras.Get(CameraId::kStage), glm::vec3(0.0f), 0.0f);
  place(cameras.Get(CameraId::kFifth), glm::vec3(0.0f, 0.0f, -1570.0f), 0.0f);
}

float MenuPixelsPerUnit(float z, int32_t height) {
  const float distance = kMenuEyeDistance + z;
  if (distance <= 0.0f || height <= 0) return 0.0f;
  // At distance d the view covers 2 d tan(fov/2). Example: z 0 and height 1080 give 2 x 2220 x
  // tan(pi/10) ≈ 1443 units, about 0.75 pixels per unit.
  const float visibleHeight = 2.0f * distance * std::tan(std::numbers::pi_v<float> / kMenuFovDivisor / 2.0f);
  return static_cast<float>(height) / visibleHeight;
}

}  // namespace graphics
