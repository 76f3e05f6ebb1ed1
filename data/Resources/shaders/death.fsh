// The death effect: the world fades to grey. u_interpolation runs from 0 (the colours as they are) to
// 1 (grey only); u_colorMult weighs red, green and blue into the grey.
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform float u_interpolation;
uniform vec4 u_colorMult;

void main() {
    vec4 colour = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);
    float grey = dot(colour.rgb, u_colorMult.rgb);
    gl_FragColor = vec4(mix(colour.rgb, vec3(grey), u_interpolation), colour.a);
}
