#version 450
// The pipeline of last resort: reads nothing and puts every vertex outside
// the clip volume, so nothing is drawn.
void main()
{
    gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
    gl_PointSize = 1.0;
}
