// Antialiasing::Constants is its twin: the metrics of the image being processed.
layout(set = 0, binding = 0, std140) uniform AAConstants {
  vec4 rt_metrics;  // 1 / width, 1 / height, width, height.
};
